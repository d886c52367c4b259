#pragma once
// Timed routines as C++20 coroutines. A routine is owned by a component and started by name; its
// body runs at once up to its first wait, then resumes after the frame's updates once its wait is
// over. A routine can wait for the next frame, for a number of seconds of game time, or until a
// condition holds (a request completing, another routine finishing).
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/Coroutine.h"

namespace engine {

class Component;
class Scene;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;  // set when the routine is started
        std::exception_ptr error;
        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    Handle handle_;
};

enum class WaitKind { None, NextFrame, Seconds, Until };

// Book-keeping of one started routine; shared with handles so callers can ask whether it ended.
struct RoutineState {
    std::string name;
    Component* owner = nullptr;
    Scene* scene = nullptr;
    Routine::Handle handle;
    bool running = false;   // its body is executing right now
    bool stopped = false;   // stopped by name or by its owner's end
    bool finished = false;  // ran to its end (or ended by an error)
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;
    long long suspendedFrame = 0;
    std::function<bool()> until;
    bool done() const { return finished || stopped; }
};

// What startRoutine returns: lets a caller wait for or ask about the routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool done() const { return !state_ || state_->done(); }
    const std::string& name() const;

private:
    std::shared_ptr<RoutineState> state_;
};

namespace detail {
void suspendFor(RoutineState* state, WaitKind kind, double seconds, std::function<bool()> until);
}

// co_await nextFrame();
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::suspendFor(h.promise().state, WaitKind::NextFrame, 0, {}); }
    void await_resume() const noexcept {}
};
inline NextFrame nextFrame() { return {}; }

// co_await waitSeconds(0.7);  resumes in the first frame whose game time is at least 0.7 s later.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::suspendFor(h.promise().state, WaitKind::Seconds, seconds, {});
    }
    void await_resume() const noexcept {}
};
inline WaitSeconds waitSeconds(double s) { return {s}; }

// co_await waitUntil(ready);  with `ready` a named callable (a local of the routine) returning bool;
// checked once per frame from the next frame on.
//
// Awaitables hold only plain pointers to the routine's own locals. GCC 12 destroys temporaries of a
// co_await expression twice, so a lambda or handle written inline in the co_await would be freed
// early; taking lvalues only makes that mistake a compile error instead.
struct WaitUntil {
    const void* callable;
    bool (*call)(const void*);
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        const void* fn = callable;
        bool (*invoke)(const void*) = call;
        detail::suspendFor(h.promise().state, WaitKind::Until, 0, [fn, invoke] { return invoke(fn); });
    }
    void await_resume() const noexcept {}
};
template <class F>
WaitUntil waitUntil(const F& condition) {
    return {&condition, [](const void* f) { return static_cast<bool>((*static_cast<const F*>(f))()); }};
}
template <class F>
WaitUntil waitUntil(const F&& condition) = delete;  // name the condition first (see above)

// co_await waitFor(handle);  until the routine behind a named handle has ended.
inline WaitUntil waitFor(const RoutineHandle& routine) {
    return {&routine, [](const void* r) { return static_cast<const RoutineHandle*>(r)->done(); }};
}
WaitUntil waitFor(const RoutineHandle&& routine) = delete;

}  // namespace engine
