#pragma once
// The widget toolkit: labels, sprites, buttons, toggles and drop-downs. Every widget has a size in
// canvas units around its object's position, used for drawing and for pointer hit tests.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Widget : public Component {
public:
    Vec2 size{100, 100};         // in the object's own units (its world scale applies)
    bool raycastTarget = false;  // takes pointer presses (and blocks them from what lies below)
    bool defaultFocus = false;   // where the keyboard focus lands when its screen or pop-up opens
    // The widget's rectangle in canvas units: centre and full size.
    Vec2 canvasCentre() const;
    Vec2 canvasSize() const;
    bool containsCanvasPoint(Vec2 p) const;
};

enum class TextAlign { Left, Center, Right };

class Label : public Widget {
public:
    Label() = default;
    explicit Label(std::string t) : text(std::move(t)) {}
    std::string text;  // the source (English) text; what is drawn is derived from it
    // The text as the player reads it: `text` in the current language (engine/Translation).
    std::string shownText() const;
    bool translated = true;  // false for what the player typed or a server sent: drawn as it is
    Color color{1, 1, 1, 1};
    float fontSize = 32;
    bool bold = false;
    TextAlign align = TextAlign::Center;
    Appearance appearance() const override { return Appearance::Label; }
};

class Sprite : public Widget {
public:
    Sprite() = default;
    explicit Sprite(std::string name) : spriteName(std::move(name)) {}
    std::string spriteName;
    Color tint{1, 1, 1, 1};
    Appearance appearance() const override { return Appearance::Sprite; }
};

class Button : public Widget {
public:
    Button() { raycastTarget = true; }
    std::function<void()> onClick;
    bool interactable = true;
    void onPointerClick() override;
    bool takesFocus() const override { return interactable && static_cast<bool>(onClick); }
    void click();  // what a press and release on the button does
};

class Toggle : public Widget {
public:
    Toggle() { raycastTarget = true; }
    bool isOn() const { return on_; }
    // Sets the state; listeners hear of it only when the state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on) { on_ = on; }
    std::function<void(bool)> onValueChanged;
    bool interactable = true;
    void onPointerClick() override;
    bool takesFocus() const override { return interactable; }
    Appearance appearance() const override { return Appearance::Toggle; }

private:
    bool on_ = false;
};

class Dropdown : public Widget {
public:
    Dropdown() { raycastTarget = true; }
    std::vector<std::string> options;
    int value() const { return value_; }
    // Chooses an entry; listeners hear of it only when the choice changes.
    void setValue(int index);
    void setValueWithoutNotify(int index) { value_ = index; }
    std::function<void(int)> onValueChanged;
    bool interactable = true;
    // A click opens the list the scene gives it; without one it moves to the next entry (wrapping).
    std::function<void()> onOpen;
    void onPointerClick() override;
    bool takesFocus() const override { return interactable && !options.empty(); }
    std::string currentText() const;
    Appearance appearance() const override { return Appearance::Dropdown; }

private:
    int value_ = 0;
};

// A one-line text entry. A click gives it the focus; what is typed (SDL text input, or the
// runner's `type`) goes to the focused field while it is active. Which field that is, is its
// scene's (FocusNavigator::typingField), so two scenes never share it. It draws through the Label it
// is given: its text, dots for a secret one, or the placeholder while empty.
class TextField : public Widget {
public:
    static constexpr std::size_t kDefaultMaxBytes = 64;

    TextField() { raycastTarget = true; }
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    Label* view = nullptr;
    std::string placeholder;  // translated, shown while the field is empty
    bool secret = false;
    std::size_t maxBytes = kDefaultMaxBytes;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    void focus();  // takes the typing of its scene
    bool focused() const;
    void onPointerClick() override { focus(); }
    bool takesFocus() const override { return true; }  // the arrows reach it, so typing needs no pointer
    void update() override;

    // What typing does: appends whole UTF-8 characters up to maxBytes (control characters are
    // not text), or removes the last character.
    void type(const std::string& typed);
    void eraseLast();

private:
    void refreshView();
    std::string text_;
};

}  // namespace engine
