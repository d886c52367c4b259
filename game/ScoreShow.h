#pragma once
// The floating score of one removed bead: shows the name of its own object (the bead's points),
// rises along its own up axis, fading out as it goes, and removes itself after 2 s.
#include "engine/Component.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

class ScoreShow : public engine::Component {
public:
    static constexpr float moveSpeed = 0.2f;  // world units per second
    static constexpr double kLifeSeconds = 2.0;

    engine::Label* lblscore = nullptr;
    engine::Sprite* Spr1 = nullptr;
    engine::Sprite* Spr2 = nullptr;

    void start() override;
    void update() override;
    bool followsClock() const override { return true; }  // moves and fades with the clock

private:
    void fade(double elapsed);

    double startTime_ = 0;
};
