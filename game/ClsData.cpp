#include "game/ClsData.h"

namespace {

// A declared initial value as a value of its field's type ("{}" is an empty string or list).
template <class T>
T declaredValue(T value) {
    return value;
}

}  // namespace

void ClsData::reset() {
#define CLSDATA_FIELD(type, name, initial) name = declaredValue<type>(initial);
#include "game/ClsDataFields.h"
#undef CLSDATA_FIELD
}
