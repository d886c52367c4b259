#pragma once
// The one global record of game state: static fields only, each with its fixed initial value.
// The fields are declared once, in ClsDataFields.h; reset() puts every one back to its initial
// value, so tests can build many scenes in one process.
#include <cstdint>
#include <string>
#include <vector>

struct ClsData {
#define CLSDATA_FIELD(type, name, initial) static inline type name = initial;
#include "game/ClsDataFields.h"
#undef CLSDATA_FIELD

    static void reset();
};
