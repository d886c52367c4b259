#pragma once
// One burst of the stage-clear celebration: the sprite on its object grows and fades out, then
// the copy removes itself.
#include "engine/Component.h"
#include "engine/Math.h"

class CelebrationEffect : public engine::Component {
public:
    static constexpr double kSeconds = 1.5;  // longer than the gap, so the bursts overlap

    engine::Vec2 startSize{220, 220};
    engine::Vec2 endSize{640, 640};

    void start() override;
    void update() override;
    bool followsClock() const override { return true; }  // moves and fades with the clock

private:
    double begun_ = 0;
};
