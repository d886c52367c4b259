#include "engine/Scene.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Component.h"
#include "engine/Widgets.h"

namespace engine {

namespace {

template <class Fn>
void guarded(const char* what, const std::string& name, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        consoleLog(std::string(what) + " of " + name + " ended by an error: " + e.what());
    } catch (...) {
        consoleLog(std::string(what) + " of " + name + " ended by an unknown error");
    }
}

}  // namespace

Scene::Scene(PlatformInfo info) : audio_(std::make_unique<RecordingAudioBackend>()) {
    platform_.info = std::move(info);
    root_ = std::make_unique<SceneObject>(*this, "Root");
    canvas_ = &root_->createChild("Canvas");
    canvas_->setLocalScale(kCanvasScale, kCanvasScale, 1);
}

Scene::~Scene() {
    // Components may still own routines and delayed calls; tear the tree down while the
    // scheduler's lists are alive.
    begun_ = false;
    root_.reset();
    routines_.clear();
    delayed_.clear();
}

void Scene::setAudioBackend(std::unique_ptr<AudioBackend> backend) { audio_ = std::move(backend); }

void Scene::componentAttached(Component& c) { pendingAwake_.push_back(&c); }

void Scene::componentRemoved(Component& c) {
    std::erase(pendingAwake_, &c);
    std::erase(pendingStart_, &c);
    stopRoutines(&c, nullptr);
    cancelDelayedCalls(&c, nullptr);
    if (pressedWidget_ == &c) pressedWidget_ = nullptr;
    focus_.forget(&c);
    std::erase_if(keyHandlers_, [&c](const auto& h) { return h.first == &c; });
    if (frameEndOwner_ == &c) setFrameEndHook(nullptr, nullptr);
    if (quitHolderOwner_ == &c) {
        setQuitHolder(nullptr, nullptr);
        if (quitHeld_) platform_.quit();
    }
}

void Scene::setFrameEndHook(const Component* owner, std::function<void()> hook) {
    frameEndOwner_ = hook ? owner : nullptr;
    frameEndHook_ = std::move(hook);
}

void Scene::setQuitHolder(const Component* owner, std::function<bool()> holder) {
    quitHolderOwner_ = holder ? owner : nullptr;
    quitHolder_ = std::move(holder);
}

void Scene::requestQuit() {
    if (quitHeld_ || platform_.quitRequested()) return;
    stir();
    bool held = false;
    if (quitHolder_) {
        const std::string name =
            quitHolderOwner_ != nullptr ? quitHolderOwner_->object().name() : std::string("holder");
        guarded("quit hold", name, [&] { held = quitHolder_(); });
    }
    if (held)
        quitHeld_ = true;
    else
        platform_.quit();
}

void Scene::flushAwake() {
    // Awake may create further components (templates); they are awoken in the same pass.
    if (!pendingAwake_.empty()) frameBusy_ = true;
    while (!pendingAwake_.empty()) {
        Component* c = pendingAwake_.front();
        pendingAwake_.erase(pendingAwake_.begin());
        c->awoken_ = true;
        pendingStart_.push_back(c);
        guarded("awake", c->object().name(), [&] { c->awake(); });
    }
}

void Scene::begin() {
    flushAwake();
    begun_ = true;
    runStarts();
}

void Scene::runStarts() {
    flushAwake();
    std::vector<Component*> ready;
    for (Component* c : pendingStart_)
        if (!c->object().destroyPending() && c->object().activeInHierarchy()) ready.push_back(c);
    for (Component* c : ready) {
        if (std::find(pendingStart_.begin(), pendingStart_.end(), c) == pendingStart_.end()) continue;
        std::erase(pendingStart_, c);
        c->started_ = true;
        frameBusy_ = true;
        guarded("start", c->object().name(), [&] { c->start(); });
        flushAwake();
    }
}

SceneObject& Scene::instantiate(const std::function<void(SceneObject&)>& factory, SceneObject& parent,
                                const std::string& name) {
    SceneObject& obj = parent.createChild(name);
    factory(obj);
    if (begun_) flushAwake();
    return obj;
}

void Scene::collectComponents(SceneObject& obj, std::vector<Component*>& out, bool activeOnly) const {
    if (activeOnly && !obj.activeSelf()) return;
    for (const auto& c : obj.components()) out.push_back(c.get());
    for (const auto& child : obj.children()) collectComponents(*child, out, activeOnly);
}

void Scene::runUpdates() {
    std::vector<Component*> all;
    collectComponents(*root_, all, true);
    for (Component* c : all) {
        if (!c->started_ || !c->enabled_ || c->object().destroyPending()) continue;
        guarded("update", c->object().name(), [&] { c->update(); });
    }
}

RoutineHandle Scene::startRoutine(Component& owner, const std::string& name, Routine routine) {
    frameBusy_ = true;
    stir();
    auto state = std::make_shared<RoutineState>();
    state->name = name;
    state->owner = &owner;
    state->scene = this;
    state->handle = routine.release();
    state->handle.promise().state = state.get();
    routines_.push_back(state);
    resumeRoutine(state);
    return RoutineHandle(state);
}

void Scene::resumeRoutine(const std::shared_ptr<RoutineState>& state) {
    state->running = true;
    state->wait = WaitKind::None;
    state->handle.resume();
    state->running = false;
    if (state->handle.done()) {
        state->finished = true;
        if (auto error = state->handle.promise().error) {
            guarded("routine", state->name, [&] { std::rethrow_exception(error); });
        }
    }
    if (state->finished || state->stopped) {
        state->handle.destroy();
        state->handle = nullptr;
        state->until = nullptr;
    }
}

void Scene::stopRoutines(const Component* owner, const std::string* name) {
    for (const auto& state : routines_) {
        if (state->done() || state->owner != owner) continue;
        if (name != nullptr && state->name != *name) continue;
        state->stopped = true;
        if (!state->running) {  // a routine that stops itself ends at its next wait
            state->handle.destroy();
            state->handle = nullptr;
            state->until = nullptr;
        }
    }
}

bool Scene::hasRoutine(const Component* owner, const std::string& name) const {
    return std::any_of(routines_.begin(), routines_.end(),
                       [&](const auto& s) { return !s->done() && s->owner == owner && s->name == name; });
}

void Scene::runRoutines() {
    const std::vector<std::shared_ptr<RoutineState>> snapshot = routines_;
    const double now = clock_.time();
    const long long frame = clock_.frame();
    for (const auto& state : snapshot) {
        if (state->done() || state->running || frame <= state->suspendedFrame) continue;
        bool ready = false;
        switch (state->wait) {
            case WaitKind::None:
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::Seconds: ready = now + kTimeEpsilon >= state->resumeAt; break;
            case WaitKind::Until: {
                bool met = false;
                guarded("routine condition", state->name, [&] { met = !state->until || state->until(); });
                ready = met;
                break;
            }
        }
        if (ready) {
            frameBusy_ = true;
            resumeRoutine(state);
        }
    }
    std::erase_if(routines_, [](const auto& s) { return s->done(); });
}

void Scene::addDelayedCall(Component& owner, const std::string& name, double delay, std::function<void()> fn) {
    frameBusy_ = true;
    stir();
    delayed_.push_back({&owner, name, clock_.time() + delay, clock_.frame(), std::move(fn)});
}

void Scene::cancelDelayedCalls(const Component* owner, const std::string* name) {
    for (auto& call : delayed_)
        if (call.owner == owner && (name == nullptr || call.name == *name)) call.cancelled = true;
}

bool Scene::hasDelayedCall(const Component* owner, const std::string& name) const {
    return std::any_of(delayed_.begin(), delayed_.end(),
                       [&](const DelayedCall& c) { return !c.cancelled && c.owner == owner && c.name == name; });
}

void Scene::runDelayedCalls() {
    const double now = clock_.time();
    const long long frame = clock_.frame();
    // Calls scheduled while this pass runs wait for a later frame.
    const size_t count = delayed_.size();
    for (size_t i = 0; i < count; ++i) {
        if (delayed_[i].cancelled || frame <= delayed_[i].scheduledFrame) continue;
        if (now + kTimeEpsilon < delayed_[i].dueTime) continue;
        delayed_[i].cancelled = true;
        frameBusy_ = true;
        std::function<void()> fn = std::move(delayed_[i].fn);
        const std::string name = delayed_[i].name;
        guarded("delayed call", name, fn);
    }
    std::erase_if(delayed_, [](const DelayedCall& c) { return c.cancelled; });
}

void Scene::post(std::function<void()> fn) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(fn));
    if (wakeHook_) wakeHook_();
}

void Scene::setWakeHook(std::function<void()> hook) {
    std::lock_guard lock(postedMutex_);
    wakeHook_ = std::move(hook);
}

void Scene::runPosted() {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(postedMutex_);
        work.swap(posted_);
    }
    if (!work.empty()) frameBusy_ = true;
    for (auto& fn : work) guarded("queued work", "main thread", fn);
}

FileRequest Scene::fetchPackagedFile(const std::string& url) {
    auto request = std::make_shared<FileRequestState>();
    pendingRequests_.push_back({request, url, clock_.frame()});
    return request;
}

void Scene::completeRequests() {
    const long long frame = clock_.frame();
    std::vector<PendingRequest> waiting;
    for (auto& pending : pendingRequests_) {
        if (pending.issuedFrame >= frame) {
            waiting.push_back(std::move(pending));
            continue;
        }
        frameBusy_ = true;
        FileRequestState& request = *pending.request;
        const std::string path = platform_.resolvePackagedPath(pending.url);
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            request.ok = false;
            request.error = "cannot open packaged file " + path;
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            request.text = text.str();
            request.ok = true;
        }
        request.done = true;
    }
    pendingRequests_ = std::move(waiting);
}

void Scene::removeDestroyedIn(SceneObject& obj) {
    for (size_t i = 0; i < obj.children_.size();) {
        SceneObject* child = obj.children_[i].get();
        if (child->destroyPending_) {
            std::vector<Component*> doomed;
            collectComponents(*child, doomed, false);
            for (Component* c : doomed) guarded("destroy", c->object().name(), [&] { c->onDestroy(); });
            std::unique_ptr<SceneObject> owned = obj.detachChild(child);
            owned.reset();
        } else {
            removeDestroyedIn(*child);
            ++i;
        }
    }
}

void Scene::removeDestroyed() {
    if (!anyDestroyPending_) return;
    anyDestroyPending_ = false;
    frameBusy_ = true;
    removeDestroyedIn(*root_);
}

void Scene::step(double dt) {
    if (!begun_) begin();
    frameBusy_ = false;
    clock_.advance(dt);
    completeRequests();
    runStarts();
    runUpdates();
    runRoutines();
    runDelayedCalls();
    runPosted();
    flushAwake();
    removeDestroyed();
    input_.endFrame();
    if (frameEndHook_) frameEndHook_();
    idleFrames_ = frameBusy_ ? 0 : std::min(idleFrames_ + 1, kIdleFramesNeeded);
}

bool Scene::anyFollowsClock(const SceneObject& object) const {
    if (!object.activeSelf() || object.destroyPending()) return false;
    for (const auto& c : object.components())
        if (c->started_ && c->enabled_ && c->followsClock()) return true;
    for (const auto& child : object.children())
        if (anyFollowsClock(*child)) return true;
    return false;
}

double Scene::nextDueTime() const {
    const double now = clock_.time();
    if (!begun_ || idleFrames_ < kIdleFramesNeeded || input_.backKeyHeld() || pressedWidget_ != nullptr ||
        !pendingAwake_.empty() || !pendingRequests_.empty() || anyDestroyPending_)
        return now;
    {
        std::lock_guard lock(postedMutex_);
        if (!posted_.empty()) return now;
    }
    double due = std::numeric_limits<double>::infinity();
    for (const auto& state : routines_) {
        if (state->done()) continue;
        if (state->wait != WaitKind::Seconds) return now;  // checked or resumed in every frame
        due = std::min(due, state->resumeAt);
    }
    for (const DelayedCall& call : delayed_)
        if (!call.cancelled) due = std::min(due, call.dueTime);
    if (due > now && anyFollowsClock(*root_)) return now;
    return due;
}

void Scene::skipFrame(double dt) { clock_.advance(dt); }

void Scene::notifyPause(bool paused) {
    stir();
    std::vector<Component*> all;
    collectComponents(*root_, all, false);
    for (Component* c : all) guarded("pause", c->object().name(), [&] { c->onPause(paused); });
}

void Scene::notifyQuit() {
    std::vector<Component*> all;
    collectComponents(*root_, all, false);
    for (Component* c : all) guarded("quit", c->object().name(), [&] { c->onQuit(); });
}

void Scene::forEachObject(const std::function<void(SceneObject&)>& fn) const {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        fn(o);
        for (const auto& child : o.children()) walk(*child);
    };
    walk(*root_);
}

Widget* Scene::widgetAt(Vec2 p) const {
    Widget* top = nullptr;
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        if (!o.activeSelf() || o.destroyPending()) return;
        for (const auto& c : o.components()) {
            auto* w = dynamic_cast<Widget*>(c.get());
            if (w != nullptr && w->raycastTarget && w->enabled() && w->containsCanvasPoint(p)) top = w;
        }
        for (const auto& child : o.children()) walk(*child);
    };
    walk(*root_);
    return top;
}

void Scene::dispatchPointer(Widget* target, bool down) {
    std::vector<Component*> comps;
    for (const auto& c : target->object().components()) comps.push_back(c.get());
    for (Component* c : comps) {
        if (!c->enabled_) continue;
        guarded("pointer", c->object().name(), [&] { down ? c->onPointerDown() : c->onPointerUp(); });
    }
}

void Scene::pointerDown(Vec2 p) {
    if (!begun_) begin();
    stir();
    // One pointer: a press while another is held (a second finger or button, or a caller that
    // forgot the release) is not a press; the held one keeps the pointer until its release.
    if (pressedWidget_ != nullptr) return;
    focus_.hide();
    input_.setPointerPosition(p);
    pressedWidget_ = widgetAt(p);
    if (pressedWidget_ != nullptr) dispatchPointer(pressedWidget_, true);
}

void Scene::pointerUp(Vec2 p) {
    stir();
    input_.setPointerPosition(p);
    Widget* pressed = pressedWidget_;
    pressedWidget_ = nullptr;
    if (pressed == nullptr) return;
    SceneObject& obj = pressed->object();
    dispatchPointer(pressed, false);
    Widget* under = widgetAt(p);
    if (under == nullptr || &under->object() != &obj) return;
    std::vector<Component*> comps;
    for (const auto& c : obj.components()) comps.push_back(c.get());
    for (Component* c : comps)
        if (c->enabled_) guarded("click", obj.name(), [&] { c->onPointerClick(); });
}

bool Scene::clickObject(const std::string& name, std::string* error) {
    if (!begun_) begin();
    stir();
    SceneObject* found = nullptr;
    bool sawInactive = false;
    forEachObject([&](SceneObject& o) {
        if (found != nullptr || o.name() != name || o.destroyPending() || o.getComponent<Widget>() == nullptr) return;
        if (o.activeInHierarchy())
            found = &o;
        else
            sawInactive = true;
    });
    if (found == nullptr) {
        if (error != nullptr)
            *error = sawInactive ? "widget '" + name + "' is not active" : "no widget named '" + name + "'";
        return false;
    }
    Widget* w = found->getComponent<Widget>();
    dispatchPointer(w, true);
    dispatchPointer(w, false);
    std::vector<Component*> comps;
    for (const auto& c : found->components()) comps.push_back(c.get());
    for (Component* c : comps)
        if (c->enabled_) guarded("click", name, [&] { c->onPointerClick(); });
    return true;
}

void Scene::addKeyHandler(const Component* owner, std::function<bool(const KeyStroke&)> handler) {
    keyHandlers_.emplace_back(owner, std::move(handler));
}

bool Scene::keyStroke(const KeyStroke& key) {
    if (!begun_) begin();
    stir();
    if (isFullScreenKey(key)) {
        platform_.toggleFullScreen();
        return true;
    }
    // A handler may add or remove handlers: walk a copy.
    const auto handlers = keyHandlers_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        bool used = false;
        guarded("key", key.name, [&] { used = it->second(key); });
        if (used) return true;
    }
    if (const auto direction = arrowDirection(key)) return focus_.move(*direction);
    if (isPressKey(key)) return focus_.press();
    return false;
}

bool Scene::padButton(PadButton button) {
    if (!begun_) begin();
    stir();
    if (const auto direction = padDirection(button)) return focus_.move(*direction);
    if (button == PadButton::A) return focus_.press();
    return false;
}

}  // namespace engine
