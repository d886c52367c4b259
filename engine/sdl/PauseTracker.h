#pragma once
// Whether the game counts as paused: while its window has lost the focus or is minimised (or the
// app is in the background). Several such events in a row give one notification, not one each.
#include <optional>

namespace engine::sdl {

class PauseTracker {
public:
    // The new state of the window; returns the pause (true) or resume (false) notification due,
    // or nothing when the paused state did not change.
    std::optional<bool> update(bool focused, bool minimised) {
        focused_ = focused;
        minimised_ = minimised;
        const bool paused = !focused_ || minimised_;
        if (paused == paused_) return std::nullopt;
        paused_ = paused;
        return paused_;
    }
    std::optional<bool> setFocused(bool focused) { return update(focused, minimised_); }
    std::optional<bool> setMinimised(bool minimised) { return update(focused_, minimised); }

    bool paused() const { return paused_; }
    bool minimised() const { return minimised_; }

private:
    bool focused_ = true;  // a new window is taken to have the focus until told otherwise
    bool minimised_ = false;
    bool paused_ = false;
};

}  // namespace engine::sdl
