#pragma once
// Small builders for the screens: objects placed in their parent's units with the widgets the
// game's screens are made of (sprites, labels, buttons with a caption or an icon, option rows).
#include <functional>
#include <string>

#include "engine/Math.h"
#include "engine/Widgets.h"

namespace engine {
class SceneObject;
}

namespace app::ui {

// The game's colours for text and tints.
namespace colour {
inline constexpr engine::Color kText{1, 1, 1, 1};
inline constexpr engine::Color kMuted{0.80f, 0.85f, 0.95f, 0.85f};
inline constexpr engine::Color kGold{1.0f, 0.84f, 0.35f, 1};
inline constexpr engine::Color kDark{0.10f, 0.12f, 0.20f, 1};
}  // namespace colour

engine::SceneObject& node(engine::SceneObject& parent, const std::string& name, engine::Vec2 at = {});

engine::Sprite& sprite(engine::SceneObject& parent, const std::string& name, const std::string& spriteName,
                       engine::Vec2 at, engine::Vec2 size);

struct TextStyle {
    float fontSize = 32;
    bool bold = false;
    engine::Color color = colour::kText;
    engine::TextAlign align = engine::TextAlign::Center;
};

engine::Label& label(engine::SceneObject& parent, const std::string& name, const std::string& text, engine::Vec2 at,
                     engine::Vec2 size, TextStyle style = {});

// A full-size sprite that takes every press over the area it covers (behind pop-ups and screens).
engine::Sprite& blocker(engine::SceneObject& parent, const std::string& name, const std::string& spriteName,
                        engine::Vec2 at, engine::Vec2 size);

// A button: its background sprite, its caption on the same object, and its click.
engine::Button& textButton(engine::SceneObject& parent, const std::string& name, const std::string& background,
                           const std::string& caption, engine::Vec2 at, engine::Vec2 size,
                           std::function<void()> onClick, float fontSize = 34);

// A button with an icon centred on its background; a caption below it when one is given.
engine::Button& iconButton(engine::SceneObject& parent, const std::string& name, const std::string& background,
                           const std::string& icon, engine::Vec2 at, engine::Vec2 size, std::function<void()> onClick,
                           const std::string& caption = {});

// A button of an icon and a caption side by side on a wide background (the menu's mode buttons).
engine::Button& wideButton(engine::SceneObject& parent, const std::string& name, const std::string& background,
                           const std::string& icon, const std::string& caption, const std::string& subtitle,
                           engine::Vec2 at, engine::Vec2 size, std::function<void()> onClick);

// An option row: a caption on the left and a switch on the right.
engine::Toggle& toggleRow(engine::SceneObject& parent, const std::string& name, const std::string& icon,
                          const std::string& caption, float y, float width);

}  // namespace app::ui
