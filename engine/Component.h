#pragma once
// Base of every scene component: lifecycle callbacks, pointer callbacks, and the component's own
// timed routines and delayed calls, each started and stopped by name.
#include <functional>
#include <string>

#include "engine/Routine.h"

namespace engine {

class SceneObject;
class Scene;

// Which widget's picture a component is, for the renderer's walk over every component of every
// frame (a type test per component there costs more than the rest of an idle frame).
enum class Appearance { None, Sprite, Label, Toggle, Dropdown };

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Lifecycle, called by the scene.
    virtual void awake() {}   // when created, before any start
    virtual void start() {}   // before the first update, once the object is active
    virtual void update() {}  // every frame while the object is active
    // True while update() follows the clock (a fade, a glide, a countdown), so no frame may be
    // left out; a component whose update only answers changes of state keeps the default.
    virtual bool followsClock() const { return false; }
    virtual void onPause(bool paused) { (void)paused; }
    virtual void onQuit() {}
    virtual void onDestroy() {}

    // Pointer callbacks, delivered to the components of the topmost widget's object.
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}
    virtual void onPointerClick() {}
    // True when the keyboard and gamepad focus may rest on this component's widget: a press
    // there does something (an interactable button, a bead).
    virtual bool takesFocus() const { return false; }
    virtual Appearance appearance() const { return Appearance::None; }

    SceneObject& object() const { return *object_; }
    Scene& scene() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

    // Routines: the body runs at once up to its first wait. Several may share a name.
    RoutineHandle startRoutine(const std::string& name, Routine routine);
    void stopRoutine(const std::string& name);  // stops every running routine of that name
    void stopAllRoutines();
    bool isRoutineRunning(const std::string& name) const;

    // Delayed calls: fn runs in the first frame whose game time is at least delay seconds later.
    void invoke(const std::string& name, double delay, std::function<void()> fn);
    void cancelInvoke(const std::string& name);
    bool isInvoking(const std::string& name) const;

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
};

}  // namespace engine
