#include "engine/web/FrameList.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Scene.h"
#include "engine/Widgets.h"

namespace engine::web {

namespace {

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void setColor(FrameItem& item, Color c, float alphaShare = 1) {
    item.r = channel(c.r), item.g = channel(c.g), item.b = channel(c.b), item.a = channel(c.a * alphaShare);
}

bool isLight(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b > 0.6f; }

constexpr float kDropdownTextInset = 0.3f;
constexpr Color kBarColor{0.04f, 0.04f, 0.06f, 1};
constexpr Color kCanvasColor{0.09f, 0.11f, 0.17f, 1};
constexpr Color kFocusBright{1.0f, 0.84f, 0.1f, 1};
constexpr Color kFocusDark{0.05f, 0.05f, 0.08f, 1};

}  // namespace

bool FrameList::list(Scene& scene, int width, int height) {
    view_ = WebView::fit(width, height);
    items_.clear();
    listObject(scene.root(), 0);
    addFocusRing(scene);
    return !paintedValid_ || !(view_ == paintedView_) || items_ != painted_;
}

void FrameList::markPainted() {
    painted_ = items_;
    paintedView_ = view_;
    paintedValid_ = true;
}

void FrameList::listObject(SceneObject& object, float parentAngle) {
    if (!object.activeSelf() || object.destroyPending()) return;
    const float angle = parentAngle - object.localRotation().z;
    bool hasPicture = false;
    for (const auto& c : object.components())
        if (dynamic_cast<const Sprite*>(c.get()) != nullptr || dynamic_cast<const Label*>(c.get()) != nullptr)
            hasPicture = true;
    for (const auto& c : object.components()) {
        if (!c->enabled()) continue;
        if (const auto* sprite = dynamic_cast<const Sprite*>(c.get())) {
            addSprite(*sprite, sprite->spriteName, sprite->tint, angle);
        } else if (const auto* label = dynamic_cast<const Label*>(c.get())) {
            addText(*label, label->shownText(), label->color, label->fontSize, label->bold, label->align, 0);
        } else if (hasPicture) {
            continue;  // a control with its own sprite or label shows through those
        } else if (const auto* toggle = dynamic_cast<const Toggle*>(c.get())) {
            addSprite(*toggle, toggle->isOn() ? "ToggleOn" : "ToggleOff", {1, 1, 1, 1}, angle);
        } else if (const auto* dropdown = dynamic_cast<const Dropdown*>(c.get())) {
            addSprite(*dropdown, "Dropdown", {1, 1, 1, 1}, angle);
            const float height = std::fabs(dropdown->size.y);
            addText(*dropdown, dropdown->currentText(), {1, 1, 1, 1}, height * 0.45f, false, TextAlign::Left,
                    height * kDropdownTextInset * std::fabs(dropdown->object().worldScale().x / kCanvasScale) *
                        view_.scale());
        }
    }
    for (const auto& child : object.children()) listObject(*child, angle);
}

// The widget's centre and signed size in output pixels; false when it is too small to see or
// lies wholly off the canvas.
bool FrameList::place(const Widget& widget, float angle, FrameItem& item) const {
    const Vec3 scale = widget.object().worldScale();
    const Vec2 centre = view_.toPixels(widget.object().canvasPosition());
    item.x = centre.x;
    item.y = centre.y;
    item.w = widget.size.x * scale.x / kCanvasScale * view_.scale();
    item.h = widget.size.y * scale.y / kCanvasScale * view_.scale();
    item.angle = angle;
    if (std::fabs(item.w) < 0.5f || std::fabs(item.h) < 0.5f) return false;
    float halfW = std::fabs(item.w) / 2, halfH = std::fabs(item.h) / 2;
    if (std::fmod(std::fabs(angle), 180.0f) > 0.01f) halfW = halfH = std::hypot(halfW, halfH);
    const float left = view_.canvasX(), top = view_.canvasY();
    const float right = left + kCanvasWidth * view_.scale(), bottom = top + kCanvasHeight * view_.scale();
    return item.x + halfW > left && item.x - halfW < right && item.y + halfH > top && item.y - halfH < bottom;
}

void FrameList::addSprite(const Widget& widget, const std::string& name, Color tint, float angle) {
    if (tint.a <= 0) return;
    FrameItem item;
    if (!place(widget, angle, item)) return;
    if (name.empty()) {
        item.kind = FrameItem::Kind::Fill;
        item.w = std::fabs(item.w), item.h = std::fabs(item.h), item.angle = 0;
    } else {
        item.kind = FrameItem::Kind::Sprite;
        item.name = name;
    }
    setColor(item, tint);
    items_.push_back(std::move(item));
}

void FrameList::addText(const Widget& widget, const std::string& text, Color color, float fontSize, bool bold,
                        TextAlign align, float inset) {
    if (text.empty() || color.a <= 0) return;
    FrameItem item;
    if (!place(widget, 0, item)) return;
    const float pixelSize = fontSize * std::fabs(widget.object().worldScale().y / kCanvasScale) * view_.scale();
    if (pixelSize < 2) return;
    item.kind = FrameItem::Kind::Text;
    item.name = text;
    item.w = std::fabs(item.w), item.h = std::fabs(item.h);
    item.fontSize = pixelSize;
    item.bold = bold;
    item.align = static_cast<std::uint8_t>(align);
    item.inset = inset;
    if (isLight(color)) {
        // A light text gets a soft shadow below it, as in the window.
        FrameItem shadow = item;
        shadow.y += std::max(1.0f, std::round(pixelSize / 18));
        setColor(shadow, {0, 0, 0, color.a}, 0.35f);
        items_.push_back(std::move(shadow));
    }
    setColor(item, color);
    items_.push_back(std::move(item));
}

void FrameList::addFrame(float x0, float y0, float x1, float y1, float thickness, Color color) {
    auto band = [&](float x, float y, float w, float h) {
        FrameItem item;
        item.x = x + w / 2, item.y = y + h / 2, item.w = w, item.h = h;
        setColor(item, color);
        items_.push_back(std::move(item));
    };
    band(x0, y0, x1 - x0, thickness);
    band(x0, y1 - thickness, x1 - x0, thickness);
    band(x0, y0 + thickness, thickness, y1 - y0 - 2 * thickness);
    band(x1 - thickness, y0 + thickness, thickness, y1 - y0 - 2 * thickness);
}

void FrameList::addFocusRing(const Scene& scene) {
    const auto ring = scene.focus().ring();
    if (!ring) return;
    const float scale = view_.scale();
    const Vec2 centre = view_.toPixels(ring->centre);
    const float halfW = ring->size.x * scale / 2, halfH = ring->size.y * scale / 2;
    const float outside = kFocusOutside * scale, band = kFocusBand * scale, line = std::max(1.0f, kFocusLine * scale);
    const float x0 = centre.x - halfW - outside, y0 = centre.y - halfH - outside;
    const float x1 = centre.x + halfW + outside, y1 = centre.y + halfH + outside;
    addFrame(x0 - line, y0 - line, x1 + line, y1 + line, line, kFocusDark);
    addFrame(x0, y0, x1, y1, band, kFocusBright);
    addFrame(x0 + band, y0 + band, x1 - band, y1 - band, line, kFocusDark);
}

std::string FrameList::json() const {
    auto rgba = [](Color c) { return nlohmann::json::array({channel(c.r), channel(c.g), channel(c.b), channel(c.a)}); };
    nlohmann::json items = nlohmann::json::array();
    for (const FrameItem& i : items_) {
        nlohmann::json j{{"k", static_cast<int>(i.kind)}, {"x", i.x}, {"y", i.y}, {"w", i.w}, {"h", i.h},
                         {"c", {i.r, i.g, i.b, i.a}}};
        if (i.angle != 0) j["a"] = i.angle;
        if (i.kind != FrameItem::Kind::Fill) j["n"] = i.name;
        if (i.kind == FrameItem::Kind::Text) {
            j["f"] = i.fontSize;
            if (i.bold) j["b"] = 1;
            j["al"] = i.align;
            if (i.inset != 0) j["in"] = i.inset;
        }
        items.push_back(std::move(j));
    }
    nlohmann::json frame{
        {"w", view_.outputWidth()},
        {"h", view_.outputHeight()},
        {"bars", rgba(kBarColor)},
        {"canvas", {view_.canvasX(), view_.canvasY(), kCanvasWidth * view_.scale(), kCanvasHeight * view_.scale()}},
        {"canvasColor", rgba(kCanvasColor)},
        {"items", std::move(items)}};
    return frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine::web
