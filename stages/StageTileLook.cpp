#include "stages/StageTileLook.h"

#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace {

struct NumberLayout {
    float y;
    float fontSize;
};

constexpr NumberLayout kOpenNumber{30, 44};
constexpr NumberLayout kLockedNumber{46, 26};

}  // namespace

void StageTileLook::start() { update(); }

void StageTileLook::update() {
    const bool locked = Lock != nullptr && Lock->activeSelf();
    if (static_cast<int>(locked) != shownLocked_) apply(locked);
}

void StageTileLook::apply(bool locked) {
    shownLocked_ = static_cast<int>(locked);
    if (Number != nullptr) {
        const NumberLayout& layout = locked ? kLockedNumber : kOpenNumber;
        Number->object().setLocalPosition(0, layout.y);
        Number->fontSize = layout.fontSize;
        Number->size = {130, layout.fontSize + 8};
        Number->color = locked ? engine::Color{1, 1, 1, 0.8f} : engine::Color{1, 1, 1, 1};
    }
    if (Results != nullptr) Results->setActive(!locked);
}
