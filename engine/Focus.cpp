#include "engine/Focus.h"

#include <cmath>
#include <limits>

#include "engine/Component.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace engine {

namespace {

constexpr float kHalfCanvasWidth = 360, kHalfCanvasHeight = 640;
// How much sideways distance counts against a widget ahead, against the distance along the arrow.
constexpr float kSidewaysWeight = 2.0f;

Vec2 unit(NavDirection d) {
    switch (d) {
        case NavDirection::Left: return {-1, 0};
        case NavDirection::Right: return {1, 0};
        case NavDirection::Up: return {0, 1};
        case NavDirection::Down: return {0, -1};
    }
    return {0, 0};
}

}  // namespace

bool FocusNavigator::canTakeFocus(const Widget& widget) const {
    const SceneObject& obj = widget.object();
    if (!widget.raycastTarget || !widget.enabled() || obj.destroyPending() || !obj.activeInHierarchy()) return false;
    const Vec2 c = widget.canvasCentre();
    if (std::fabs(c.x) > kHalfCanvasWidth || std::fabs(c.y) > kHalfCanvasHeight) return false;
    bool takes = false;
    for (const auto& component : obj.components())
        if (component->enabled() && component->takesFocus()) takes = true;
    return takes && scene_.widgetAt(c) == &widget;
}

std::vector<Widget*> FocusNavigator::candidates() const {
    std::vector<Widget*> found;
    scene_.forEachObject([&](SceneObject& obj) {
        if (!obj.activeInHierarchy()) return;
        for (const auto& component : obj.components())
            if (auto* w = dynamic_cast<Widget*>(component.get()); w != nullptr && canTakeFocus(*w)) found.push_back(w);
    });
    return found;
}

Widget* FocusNavigator::landing() const {
    if (target_ != nullptr && canTakeFocus(*target_)) return target_;
    Widget* byDefault = nullptr;  // the last in tree order: a pop-up's over its screen's
    const std::vector<Widget*> all = candidates();
    for (Widget* w : all)
        if (w->defaultFocus) byDefault = w;
    return byDefault != nullptr ? byDefault : nearestTo(last_);
}

Widget* FocusNavigator::nearestTo(Vec2 point) const {
    Widget* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (Widget* w : candidates()) {
        const Vec2 c = w->canvasCentre();
        const float d = std::hypot(c.x - point.x, c.y - point.y);
        if (d < bestDistance) best = w, bestDistance = d;
    }
    return best;
}

// The focus rests on the widget; a text field it rests on takes the typing, and one it leaves
// gives it up, so Backspace is the back key again.
void FocusNavigator::settle(Widget* widget) {
    target_ = widget;
    shown_ = true;
    if (widget == nullptr) return;
    last_ = widget->canvasCentre();
    if (auto* field = dynamic_cast<TextField*>(widget))
        field->focus();
    else
        typing_ = nullptr;
}

bool FocusNavigator::move(NavDirection direction) {
    Widget* from = landing();
    if (!shown_ || from == nullptr) {
        settle(from);
        return from != nullptr;
    }
    const Vec2 origin = from->canvasCentre();
    const Vec2 d = unit(direction);
    Widget* best = nullptr;
    float bestCost = std::numeric_limits<float>::max();
    for (Widget* w : candidates()) {
        if (w == from) continue;
        const Vec2 c = w->canvasCentre();
        const float dx = c.x - origin.x, dy = c.y - origin.y;
        const float ahead = dx * d.x + dy * d.y;
        if (ahead < 1.0f) continue;  // beside or behind
        const float sideways = std::fabs(dx * d.y - dy * d.x);
        const float cost = ahead + kSidewaysWeight * sideways;
        if (cost < bestCost) best = w, bestCost = cost;
    }
    settle(best != nullptr ? best : from);
    return best != nullptr;
}

bool FocusNavigator::press() {
    // The key presses through the one pointer; while that pointer holds a press, a key press
    // would end the held one instead.
    if (scene_.pointerHeld()) return false;
    Widget* w = landing();
    if (w == nullptr) return false;
    const Vec2 at = w->canvasCentre();
    settle(w);
    scene_.pointerDown(at);
    scene_.pointerUp(at);
    shown_ = true;  // the tap hid it; the keys keep it (landing() moves on when it went away)
    return true;
}

void FocusNavigator::forget(const Component* component) {
    if (target_ != nullptr && static_cast<const Component*>(target_) == component) target_ = nullptr;
    if (typing_ != nullptr && static_cast<const Component*>(typing_) == component) typing_ = nullptr;
}

TextField* FocusNavigator::typingField() const {
    if (typing_ == nullptr || !typing_->object().activeInHierarchy()) return nullptr;
    return typing_;
}

bool FocusNavigator::typeIntoField(const std::string& typed) {
    TextField* field = typingField();
    if (field == nullptr) return false;
    field->type(typed);
    return true;
}

bool FocusNavigator::eraseInField() {
    TextField* field = typingField();
    if (field == nullptr) return false;
    field->eraseLast();
    return true;
}

std::optional<FocusNavigator::Ring> FocusNavigator::ring() const {
    const Widget* w = current();
    if (w == nullptr) return std::nullopt;
    return Ring{w->canvasCentre(), w->canvasSize()};
}

}  // namespace engine
