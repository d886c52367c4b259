#pragma once
// The single-instance rule of the managers: the first copy registers itself when it is created; a
// second copy destroys its own scene object. The registration is cleared when that copy goes away.
#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace engine {

template <class T>
class SingleInstance {
public:
    static inline T* instance = nullptr;

protected:
    // Call from awake(); false when another copy is registered (this object is then destroyed).
    bool registerInstance(T* self) {
        if (instance != nullptr && instance != self) {
            self->object().destroy();
            return false;
        }
        instance = self;
        registeredAs_ = self;
        return true;
    }
    ~SingleInstance() {
        if (registeredAs_ != nullptr && instance == registeredAs_) instance = nullptr;
    }

private:
    T* registeredAs_ = nullptr;
};

}  // namespace engine
