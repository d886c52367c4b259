#include "app/CelebrationEffect.h"

#include <algorithm>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

void CelebrationEffect::start() { begun_ = scene().clock().time(); }

void CelebrationEffect::update() {
    const float t = static_cast<float>(std::clamp((scene().clock().time() - begun_) / kSeconds, 0.0, 1.0));
    if (auto* sprite = object().getComponent<engine::Sprite>()) {
        // Fast at first, then easing out, as a burst spreads.
        const float grow = 1 - (1 - t) * (1 - t);
        sprite->size = engine::lerp(startSize, endSize, grow);
        sprite->tint.a = t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f;
    }
    if (t >= 1) object().destroy();
}
