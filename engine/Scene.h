#pragma once
// The one scene: owns the object tree and runs frames. A frame handles input, starts new
// components, updates every active component in tree order, resumes routines in the order they
// were started, runs due delayed calls and queued main-thread work, then removes destroyed objects.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Controls.h"
#include "engine/Focus.h"
#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Translation.h"

namespace engine {

class Component;
class Widget;

class Scene {
public:
    explicit Scene(PlatformInfo info = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The root object; the canvas (kCanvasScale) hangs under it.
    SceneObject& root() { return *root_; }
    SceneObject& canvas() { return *canvas_; }
    SceneObject* find(const std::string& name) const { return root_->find(name); }

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Platform& platform() { return platform_; }
    AudioBackend& audio() { return *audio_; }
    void setAudioBackend(std::unique_ptr<AudioBackend> backend);

    // Runs the awake of every component created so far, then the start step of the active ones.
    void begin();
    bool begun() const { return begun_; }
    // One frame of dt seconds.
    void step(double dt);

    // Idle frames. A frame in which no routine, delayed call, request or queued work is due, no
    // key or press is held, no component follows the clock, and which follows a frame that did
    // nothing after the last input, changes nothing: a back end that waits instead of drawing
    // may leave it out with skipFrame(), which only moves the clock on as step() would.
    // Headless runs step every frame; a window that skips gives the same game.
    // The same test as the routines' and delayed calls' own: a frame at time t runs what is due
    // at t + kTimeEpsilon or earlier.
    static bool idleAt(double frameTime, double dueTime) { return frameTime + kTimeEpsilon < dueTime; }
    void skipFrame(double dt);
    // The game time of the first frame that cannot be left out: the clock's time when that is the
    // next one, infinity when nothing at all is due (only input or queued work can wake the game).
    double nextDueTime() const;
    // Something outside the frame changed what the game shows or does (input, a window event):
    // the next frames run.
    void stir() { idleFrames_ = 0; }
    // Called from any thread when work is queued with post(), so a back end that sleeps wakes.
    void setWakeHook(std::function<void()> hook);
    // "The current frame" read back from the window that shows this scene, lent by that window's
    // back end while it shows it (empty: no window, the frame is drawn offscreen).
    using WindowCapture = std::function<std::string(const std::string& path)>;
    void setWindowCapture(WindowCapture capture) { windowCapture_ = std::move(capture); }
    const WindowCapture& windowCapture() const { return windowCapture_; }

    // Template objects are factories: build a fresh object under parent, then awake its components.
    SceneObject& instantiate(const std::function<void(SceneObject&)>& factory, SceneObject& parent,
                             const std::string& name);

    // Fetches a packaged file (see Platform::resolvePackagedPath); the request completes on a
    // later frame, as a real platform's would.
    FileRequest fetchPackagedFile(const std::string& url);

    // Work handed over from other threads, run on the main thread during the next frame.
    void post(std::function<void()> fn);

    void notifyPause(bool paused);
    void notifyQuit();

    // Pointer input in canvas units; the topmost active widget under the point receives it.
    // There is one pointer: a press while one is held is ignored, the release ends the held one.
    void pointerDown(Vec2 canvasPoint);
    void pointerUp(Vec2 canvasPoint);
    Widget* widgetAt(Vec2 canvasPoint) const;
    // A press has reached a widget and not been released yet.
    bool pointerHeld() const { return pressedWidget_ != nullptr; }
    // Presses and releases the named object's widget directly (for scripts); false if none is active.
    bool clickObject(const std::string& name, std::string* error);

    // The language every label of the scene is shown in.
    Language& language() { return language_; }
    const Language& language() const { return language_; }

    // The keyboard and gamepad focus over the current screen's widgets.
    FocusNavigator& focus() { return focus_; }
    const FocusNavigator& focus() const { return focus_; }
    // A key went down: the key handlers hear it first (the last added first), then an arrow moves
    // the focus and a press key presses it. The back keys are the back end's (Input's back key).
    // True when something used the key.
    bool keyStroke(const KeyStroke& key);
    // A gamepad button went down: the D-pad moves the focus, A presses it (B is the back key).
    bool padButton(PadButton button);
    // A handler of keys (the game's shortcuts); it goes when its owner component goes.
    void addKeyHandler(const Component* owner, std::function<bool(const KeyStroke&)> handler);

    // Runs at the end of every frame, once the frame's work is done (the invariant checks of
    // test builds sit here). One hook; it goes when its owner component goes.
    void setFrameEndHook(const Component* owner, std::function<void()> hook);

    // The player's quit (the quit question's answer, the window's close). A holder may keep the
    // game going a moment to finish work first (the cloud save at quit): it returns true when it
    // holds the quit, and then ends it itself (platform().quit()) within its own short deadline.
    // Without a holder, or when it declines, the game quits at once; further asks while one is
    // held change nothing. One holder; it goes when its owner component goes, and a quit it held
    // then goes at once.
    void requestQuit();
    void setQuitHolder(const Component* owner, std::function<bool()> holder);
    // A quit was asked and is held (the game's time keeps running for it, even minimised).
    bool quitHeld() const { return quitHeld_ && !platform_.quitRequested(); }

    // Every object in tree (drawing) order.
    void forEachObject(const std::function<void(SceneObject&)>& fn) const;

    // Internal, used by components and routines.
    RoutineHandle startRoutine(Component& owner, const std::string& name, Routine routine);
    void stopRoutines(const Component* owner, const std::string* name);
    bool hasRoutine(const Component* owner, const std::string& name) const;
    void addDelayedCall(Component& owner, const std::string& name, double delay, std::function<void()> fn);
    void cancelDelayedCalls(const Component* owner, const std::string* name);
    bool hasDelayedCall(const Component* owner, const std::string& name) const;
    void componentAttached(Component& c);
    void componentRemoved(Component& c);

private:
    struct DelayedCall {
        Component* owner;
        std::string name;
        double dueTime;
        long long scheduledFrame;
        std::function<void()> fn;
        bool cancelled = false;
    };

    void flushAwake();
    void runStarts();
    void runUpdates();
    void runRoutines();
    void runDelayedCalls();
    void runPosted();
    void completeRequests();
    void removeDestroyed();
    void resumeRoutine(const std::shared_ptr<RoutineState>& state);
    void dispatchPointer(Widget* target, bool down);
    void collectComponents(SceneObject& obj, std::vector<Component*>& out, bool activeOnly) const;
    void removeDestroyedIn(SceneObject& obj);

    Clock clock_;
    Input input_;
    Random random_;
    Platform platform_;
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<SceneObject> root_;
    SceneObject* canvas_ = nullptr;
    bool begun_ = false;
    std::vector<Component*> pendingAwake_;
    std::vector<Component*> pendingStart_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::vector<DelayedCall> delayed_;
    mutable std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    struct PendingRequest {
        FileRequest request;
        std::string url;
        long long issuedFrame;
    };
    std::vector<PendingRequest> pendingRequests_;
    Widget* pressedWidget_ = nullptr;
    FocusNavigator focus_{*this};
    Language language_;
    std::vector<std::pair<const Component*, std::function<bool(const KeyStroke&)>>> keyHandlers_;
    const Component* frameEndOwner_ = nullptr;
    std::function<void()> frameEndHook_;
    const Component* quitHolderOwner_ = nullptr;
    std::function<bool()> quitHolder_;
    bool quitHeld_ = false;
    bool anyDestroyPending_ = false;
    // Frames in a row that did nothing (see idleAt); one is needed before skipping, so
    // that the updates have answered what the last frame's work or input changed.
    static constexpr int kIdleFramesNeeded = 1;
    int idleFrames_ = 0;
    bool frameBusy_ = false;          // this frame started, resumed, ran or removed something
    std::function<void()> wakeHook_;  // guarded by postedMutex_
    WindowCapture windowCapture_;
    bool anyFollowsClock(const SceneObject& object) const;
    friend class SceneObject;
};

}  // namespace engine
