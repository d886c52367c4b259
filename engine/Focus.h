#pragma once
// The keyboard and gamepad focus: one widget of the current screen that a press key presses.
// The widgets it can rest on are those a tap at their centre reaches (active, enabled, topmost
// there, inside the canvas) whose object has a component that takes the focus (an interactable
// button, a bead, a text field). An arrow moves it to the nearest such widget in the arrow's
// direction; the press is a pointer press and release at the widget's centre, the same path as a
// tap. Once the keys are in use the focus stays in view: when its widget goes away (a screen
// opened, a bead cleared) it lands on the new screen's default widget, else on the one nearest
// where it was. A pointer press hides it until the next key.
#include <optional>
#include <string>
#include <vector>

#include "engine/Controls.h"
#include "engine/Math.h"

namespace engine {

class Scene;
class TextField;
class Widget;
class Component;

class FocusNavigator {
public:
    explicit FocusNavigator(Scene& scene) : scene_(scene) {}

    // The focused widget while the focus is shown; nullptr while hidden or when nothing can take it.
    Widget* current() const { return shown_ ? landing() : nullptr; }
    // Moves the focus one step. While hidden it first shows where it lands and does not move
    // further. False when nothing can take the focus or nothing lies that way.
    bool move(NavDirection direction);
    // Presses and releases the widget the focus is on or lands on, shown or not, so one press
    // key acts on a screen just opened.
    bool press();
    // A pointer press by the player: the focus hides until the next arrow or press key.
    void hide() { shown_ = false; }
    // The widget is going away.
    void forget(const Component* component);

    // Typing: the text field that takes what is typed, given by a click on it or by the focus
    // resting on it. nullptr when none, or when that field is inactive.
    TextField* typingField() const;
    const TextField* typingTarget() const { return typing_; }   // the field given, active or not
    void setTypingField(TextField* field) { typing_ = field; }  // nullptr: typing goes nowhere
    // Types into the typing field; false when there is none.
    bool typeIntoField(const std::string& typed);
    // Removes the last character of the typing field; false when there is none.
    bool eraseInField();

    // Every widget the focus can rest on now, in tree order.
    std::vector<Widget*> candidates() const;
    bool canTakeFocus(const Widget& widget) const;

    struct Ring {
        Vec2 centre;  // canvas units
        Vec2 size;    // the widget's size in canvas units; the ring lies just inside its edge
    };
    // What the renderers draw: the focused widget's rectangle, when there is one.
    std::optional<Ring> ring() const;

private:
    Widget* landing() const;  // the focused widget, else the screen's default, else the nearest
    Widget* nearestTo(Vec2 point) const;
    void settle(Widget* widget);
    Scene& scene_;
    Widget* target_ = nullptr;
    TextField* typing_ = nullptr;
    bool shown_ = false;
    Vec2 last_{0, 0};  // the centre of the last widget focused
};

}  // namespace engine
