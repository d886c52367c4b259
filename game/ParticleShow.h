#pragma once
// The pop effect of one removed bead: a quick burst that grows and fades out over its first
// 0.4 s, then stays transparent until it removes itself 2 s after it started.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Sprite;
}

class ParticleShow : public engine::Component {
public:
    static constexpr double kLifeSeconds = 2.0;
    static constexpr double kBurstSeconds = 0.4;
    void start() override;
    void update() override;
    bool followsClock() const override { return true; }  // moves and fades with the clock

private:
    void showBurst(double elapsed);

    double startTime_ = 0;
    engine::Sprite* burst_ = nullptr;
    engine::Vec2 fullSize_{};
    engine::Color colour_{};
};
