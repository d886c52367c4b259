#pragma once
// The pop effect of one removed bead: removes itself 2 s after it started.
#include "engine/Component.h"

class ParticleShow : public engine::Component {
public:
    static constexpr double kLifeSeconds = 2.0;
    void start() override;
    void update() override;

private:
    double startTime_ = 0;
};
