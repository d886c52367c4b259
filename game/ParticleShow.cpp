#include "game/ParticleShow.h"

#include <algorithm>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

void ParticleShow::start() {
    startTime_ = scene().clock().time();
    burst_ = object().getComponent<engine::Sprite>();
    if (burst_ != nullptr) {
        fullSize_ = burst_->size;
        colour_ = burst_->tint;
    }
    showBurst(0);
}

void ParticleShow::update() {
    const double elapsed = scene().clock().time() - startTime_;
    showBurst(elapsed);
    if (elapsed > kLifeSeconds) object().destroy();
}

// Grows from half to 1.3 times its size, easing out, while the alpha falls away faster.
void ParticleShow::showBurst(double elapsed) {
    if (burst_ == nullptr) return;
    const float t = static_cast<float>(std::clamp(elapsed / kBurstSeconds, 0.0, 1.0));
    const float grow = 1 - (1 - t) * (1 - t);
    const float scale = 0.5f + 0.8f * grow;
    burst_->size = {fullSize_.x * scale, fullSize_.y * scale};
    burst_->tint = {colour_.r, colour_.g, colour_.b, colour_.a * (1 - t) * (1 - t * 0.5f)};
}
