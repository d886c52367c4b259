#include "engine/Routine.h"

#include "engine/Scene.h"

namespace engine {

const std::string& RoutineHandle::name() const {
    static const std::string none;
    return state_ ? state_->name : none;
}

namespace detail {

void suspendFor(RoutineState* state, WaitKind kind, double seconds, std::function<bool()> until) {
    state->wait = kind;
    state->suspendedFrame = state->scene->clock().frame();
    state->resumeAt = state->scene->clock().time() + seconds;
    state->until = std::move(until);
}

}  // namespace detail
}  // namespace engine
