#include "engine/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Translation.h"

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
    if (onOpen) return onOpen();
    setValue((value_ + 1) % static_cast<int>(options.size()));
}

std::string Label::shownText() const { return translated ? scene().language().translate(text) : text; }

// ---- TextField

namespace {

// The bytes of s that form whole UTF-8 characters and fit in room bytes.
std::string wholeCharacters(const std::string& s, std::size_t room) {
    std::size_t end = std::min(room, s.size());
    while (end > 0 && end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

bool printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

void TextField::setText(std::string text) {
    text_ = wholeCharacters(text, maxBytes);
    refreshView();
}

void TextField::focus() {
    scene().focus().setTypingField(this);
    refreshView();
}

bool TextField::focused() const { return scene().focus().typingTarget() == this; }

void TextField::update() { refreshView(); }

void TextField::refreshView() {
    if (view == nullptr) return;
    if (text_.empty()) {
        view->text = focused() ? "|" : placeholder;
        view->translated = !focused();
        return;
    }
    std::string shown;
    if (secret) {
        for (unsigned char c : text_)
            if ((c & 0xC0) != 0x80) shown += "*";
    } else {
        shown = text_;
    }
    view->text = focused() ? shown + "|" : shown;
    view->translated = false;
}

void TextField::type(const std::string& typed) {
    if (!printable(typed)) return;
    const std::size_t room = maxBytes > text_.size() ? maxBytes - text_.size() : 0;
    text_ += wholeCharacters(typed, room);
    refreshView();
}

void TextField::eraseLast() {
    while (!text_.empty() && (static_cast<unsigned char>(text_.back()) & 0xC0) == 0x80) text_.pop_back();
    if (!text_.empty()) text_.pop_back();
    refreshView();
}

std::string Dropdown::currentText() const {
    if (value_ < 0 || value_ >= static_cast<int>(options.size())) return {};
    return options[static_cast<size_t>(value_)];
}

}  // namespace engine
