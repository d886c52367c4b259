#include "engine/Widgets.h"

#include "engine/Translation.h"

#include <cmath>

#include "engine/SceneObject.h"

namespace engine {

Vec2 Widget::canvasCentre() const { return object().canvasPosition(); }

Vec2 Widget::canvasSize() const {
    const Vec3 s = object().worldScale();
    return {std::fabs(size.x * s.x / kCanvasScale), std::fabs(size.y * s.y / kCanvasScale)};
}

bool Widget::containsCanvasPoint(Vec2 p) const {
    const Vec2 c = canvasCentre();
    const Vec2 s = canvasSize();
    if (s.x <= 0 || s.y <= 0) return false;
    return std::fabs(p.x - c.x) <= s.x / 2 && std::fabs(p.y - c.y) <= s.y / 2;
}

void Button::click() {
    if (interactable && onClick) onClick();
}

void Button::onPointerClick() { click(); }

void Toggle::setIsOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    if (onValueChanged) onValueChanged(on_);
}

void Toggle::onPointerClick() {
    if (interactable) setIsOn(!on_);
}

void Dropdown::setValue(int index) {
    if (options.empty()) return;
    if (index < 0) index = 0;
    if (index >= static_cast<int>(options.size())) index = static_cast<int>(options.size()) - 1;
    if (index == value_) return;
    value_ = index;
    if (onValueChanged) onValueChanged(value_);
}

void Dropdown::onPointerClick() {
    if (!interactable || options.empty()) return;
    setValue((value_ + 1) % static_cast<int>(options.size()));
}

std::string Label::shownText() const { return translate(text); }

std::string Dropdown::currentText() const {
    if (value_ < 0 || value_ >= static_cast<int>(options.size())) return {};
    return options[static_cast<size_t>(value_)];
}

}  // namespace engine
