#pragma once
// Per-frame input state that components read: the back key, and the pointer.
#include "engine/Math.h"

namespace engine {

class Input {
public:
    // The back key (Escape, Backspace, the platform back key, a controller's B) went down since
    // the last frame: true in one frame per press, however long the key is then held. A key
    // repeat, or a second back key going down while one is down, is no new press; a press that
    // came and went between two frames still counts.
    bool backKeyPressed() const { return backPressed_; }
    // True while the back key is down.
    bool backKeyHeld() const { return backHeld_; }
    // The back end reports the key's state as often as it likes; a change from up to down is a press.
    void setBackKeyHeld(bool held) {
        if (held && !backHeld_) backPressed_ = true, ++backPresses_;
        backHeld_ = held;
    }
    // The presses of the back key since this input began.
    long long backKeyPresses() const { return backPresses_; }
    // The frame that saw the press is over.
    void endFrame() { backPressed_ = false; }

    Vec2 pointerPosition() const { return pointer_; }
    void setPointerPosition(Vec2 p) { pointer_ = p; }

private:
    bool backHeld_ = false;
    bool backPressed_ = false;
    long long backPresses_ = 0;
    Vec2 pointer_{};
};

}  // namespace engine
