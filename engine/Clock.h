#pragma once
// Game time: seconds since the scene began, and the duration of the current frame.
namespace engine {

class Clock {
public:
    double time() const { return time_; }
    float deltaTime() const { return delta_; }
    long long frame() const { return frame_; }
    // One frame of dt seconds. A frame the scene leaves out (nothing was due in it) is advanced
    // the same way, so the clock reads the same as when every frame runs.
    void advance(double dt) {
        time_ += dt;
        delta_ = static_cast<float>(dt);
        ++frame_;
    }

private:
    double time_ = 0;
    float delta_ = 0;
    long long frame_ = 0;
};

// A small tolerance for comparing accumulated game time with a wait's end time.
inline constexpr double kTimeEpsilon = 1e-7;

}  // namespace engine
