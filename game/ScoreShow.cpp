#include "game/ScoreShow.h"

#include <algorithm>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace {

// Fully shown at first, then fading out as it rises; gone well before its removal.
constexpr double kHoldSeconds = 0.35;
constexpr double kFadeSeconds = 0.9;

void setAlpha(engine::Sprite* sprite, float alpha) {
    if (sprite != nullptr) sprite->tint.a = alpha;
}

}  // namespace

void ScoreShow::start() {
    if (lblscore != nullptr) lblscore->text = object().name();
    if (Spr1 != nullptr) Spr1->tint = {1, 0, 0, 1};
    if (Spr2 != nullptr) Spr2->tint = {0.9622642f, 0.8215557f, 0.8215557f, 1};
    startTime_ = scene().clock().time();
}

void ScoreShow::update() {
    object().translateWorld({0, moveSpeed * scene().clock().deltaTime(), 0});
    const double elapsed = scene().clock().time() - startTime_;
    fade(elapsed);
    if (elapsed > kLifeSeconds) object().destroy();
}

void ScoreShow::fade(double elapsed) {
    const float alpha = static_cast<float>(1 - std::clamp((elapsed - kHoldSeconds) / kFadeSeconds, 0.0, 1.0));
    if (lblscore != nullptr) lblscore->color.a = alpha;
    // The glow and burst behind the number are softer than the number itself.
    setAlpha(Spr1, alpha * 0.55f);
    setAlpha(Spr2, alpha * 0.8f);
}
