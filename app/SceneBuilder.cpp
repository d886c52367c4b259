#include "app/SceneBuilder.h"

#include "engine/SceneObject.h"

namespace app::ui {

engine::SceneObject& node(engine::SceneObject& parent, const std::string& name, engine::Vec2 at) {
    engine::SceneObject& o = parent.createChild(name);
    o.setLocalPosition(at.x, at.y);
    return o;
}

engine::Sprite& sprite(engine::SceneObject& parent, const std::string& name, const std::string& spriteName,
                       engine::Vec2 at, engine::Vec2 size) {
    auto* s = node(parent, name, at).addComponent<engine::Sprite>(spriteName);
    s->size = size;
    return *s;
}

engine::Label& label(engine::SceneObject& parent, const std::string& name, const std::string& text, engine::Vec2 at,
                     engine::Vec2 size, TextStyle style) {
    auto* l = node(parent, name, at).addComponent<engine::Label>(text);
    l->size = size;
    l->fontSize = style.fontSize;
    l->bold = style.bold;
    l->color = style.color;
    l->align = style.align;
    return *l;
}

engine::Sprite& blocker(engine::SceneObject& parent, const std::string& name, const std::string& spriteName,
                        engine::Vec2 at, engine::Vec2 size) {
    engine::Sprite& s = sprite(parent, name, spriteName, at, size);
    s.raycastTarget = true;
    return s;
}

namespace {

engine::Button& bareButton(engine::SceneObject& o, const std::string& background, engine::Vec2 size,
                           std::function<void()> onClick) {
    auto* back = o.addComponent<engine::Sprite>(background);
    back->size = size;
    auto* button = o.addComponent<engine::Button>();
    button->size = size;
    button->onClick = std::move(onClick);
    return *button;
}

}  // namespace

engine::Button& textButton(engine::SceneObject& parent, const std::string& name, const std::string& background,
                           const std::string& caption, engine::Vec2 at, engine::Vec2 size,
                           std::function<void()> onClick, float fontSize) {
    engine::SceneObject& o = node(parent, name, at);
    engine::Button& button = bareButton(o, background, size, std::move(onClick));
    auto* text = o.addComponent<engine::Label>(caption);
    text->size = size;
    text->fontSize = fontSize;
    text->bold = true;
    return button;
}

engine::Button& iconButton(engine::SceneObject& parent, const std::string& name, const std::string& background,
                           const std::string& icon, engine::Vec2 at, engine::Vec2 size, std::function<void()> onClick,
                           const std::string& caption) {
    engine::SceneObject& o = node(parent, name, at);
    engine::Button& button = bareButton(o, background, size, std::move(onClick));
    const float side = (size.x < size.y ? size.x : size.y) * 0.62f;
    sprite(o, "Icon", icon, {0, 0}, {side, side});
    if (!caption.empty())
        label(o, "Caption", caption, {0, -size.y / 2 - 18}, {size.x + 40, 30}, {22, true, colour::kMuted});
    return button;
}

engine::Button& wideButton(engine::SceneObject& parent, const std::string& name, const std::string& background,
                           const std::string& icon, const std::string& caption, const std::string& subtitle,
                           engine::Vec2 at, engine::Vec2 size, std::function<void()> onClick) {
    engine::SceneObject& o = node(parent, name, at);
    engine::Button& button = bareButton(o, background, size, std::move(onClick));
    const float iconSide = size.y * 0.6f;
    const float left = -size.x / 2;
    sprite(o, "Icon", icon, {left + 24 + iconSide / 2, 0}, {iconSide, iconSide});
    const float textX = left + 48 + iconSide;
    const float textW = size.x - (48 + iconSide) - 24;
    label(o, "Caption", caption, {textX + textW / 2, subtitle.empty() ? 0.0f : 14.0f}, {textW, 44},
          {36, true, colour::kText, engine::TextAlign::Left});
    if (!subtitle.empty())
        label(o, "Subtitle", subtitle, {textX + textW / 2, -22}, {textW, 30},
              {22, false, colour::kMuted, engine::TextAlign::Left});
    return button;
}

engine::Toggle& toggleRow(engine::SceneObject& parent, const std::string& name, const std::string& icon,
                          const std::string& caption, float y, float width) {
    engine::SceneObject& row = node(parent, name + "Row", {0, y});
    const float left = -width / 2;
    sprite(row, "Icon", icon, {left + 30, 0}, {40, 40});
    label(row, "Caption", caption, {left + 60 + 160, 0}, {320, 40},
          {28, false, colour::kText, engine::TextAlign::Left});
    engine::SceneObject& o = node(row, name, {width / 2 - 60, 0});
    auto* toggle = o.addComponent<engine::Toggle>();
    toggle->size = {88, 48};
    return *toggle;
}

}  // namespace app::ui
