#pragma once
// Per-frame input state that components read: the back key held in this frame, and the pointer.
#include "engine/Math.h"

namespace engine {

class Input {
public:
    // True in every frame in which the back key (Escape or the platform back key) is down.
    bool backKeyHeld() const { return backHeld_; }
    void setBackKeyHeld(bool held) { backHeld_ = held; }
    Vec2 pointerPosition() const { return pointer_; }
    void setPointerPosition(Vec2 p) { pointer_ = p; }

private:
    bool backHeld_ = false;
    Vec2 pointer_{};
};

}  // namespace engine
