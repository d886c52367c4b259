#pragma once
// The keyboard and gamepad focus: one widget of the current screen that a press key presses.
// The widgets it can rest on are those a tap at their centre reaches (active, enabled, topmost
// there, inside the canvas) whose object has a component that takes the focus (an interactable
// button, a bead). An arrow moves it to the nearest such widget in the arrow's direction; the
// press is a pointer press and release at the widget's centre, the same path as a tap.
#include <optional>
#include <vector>

#include "engine/Controls.h"
#include "engine/Math.h"

namespace engine {

class Scene;
class Widget;
class Component;

class FocusNavigator {
public:
    explicit FocusNavigator(Scene& scene) : scene_(scene) {}

    // The focused widget while it can still take the focus; nullptr otherwise.
    Widget* current() const;
    // Moves the focus one step. Without a focused widget it first comes back to the widget
    // nearest where it was last (the canvas centre at first) and does not move further.
    // False when nothing can take the focus or nothing lies that way.
    bool move(NavDirection direction);
    // Presses and releases the focused widget; without one it only shows the focus (as move).
    bool press();
    // A pointer press by the player: the focus hides until the next arrow or press key.
    void hide() { target_ = nullptr; }
    // The widget is going away.
    void forget(const Component* component);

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
    Widget* nearestTo(Vec2 point) const;
    Scene& scene_;
    Widget* target_ = nullptr;
    Vec2 last_{0, 0};  // the centre of the last widget focused
};

}  // namespace engine
