#include "engine/Component.h"

#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace engine {

Component::~Component() = default;

Scene& Component::scene() const { return object_->scene(); }

RoutineHandle Component::startRoutine(const std::string& name, Routine routine) {
    return scene().startRoutine(*this, name, std::move(routine));
}

void Component::stopRoutine(const std::string& name) { scene().stopRoutines(this, &name); }

void Component::stopAllRoutines() { scene().stopRoutines(this, nullptr); }

bool Component::isRoutineRunning(const std::string& name) const { return scene().hasRoutine(this, name); }

void Component::invoke(const std::string& name, double delay, std::function<void()> fn) {
    scene().addDelayedCall(*this, name, delay, std::move(fn));
}

void Component::cancelInvoke(const std::string& name) { scene().cancelDelayedCalls(this, &name); }

bool Component::isInvoking(const std::string& name) const { return scene().hasDelayedCall(this, name); }

}  // namespace engine
