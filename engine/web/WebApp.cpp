#include "engine/web/WebApp.h"

#include <emscripten.h>

#include <cmath>
#include <limits>

#include "engine/Clock.h"
#include "engine/Scene.h"
#include "engine/web/WebAudio.h"

namespace engine::web {

namespace {

constexpr double kFrameStep = 1.0 / 60.0;
constexpr int kMostStepsPerTurn = 4;

WebApp* g_current = nullptr;

bool isBackKey(const std::string& name) { return name == "Escape" || name == "Backspace" || name == "AC Back"; }

// Paints the frame's list on the page's canvas (lumen_canvas.js).
extern "C" void lumen_canvas_paint(const char* json);

}  // namespace

WebApp::WebApp(Scene& scene) : scene_(scene) {}

WebApp::~WebApp() {
    if (g_current == this) g_current = nullptr;
}

WebApp* WebApp::current() { return g_current; }

void WebApp::start() {
    g_current = this;
    scene_.platform().info.screenWidth = width_;
    scene_.platform().info.screenHeight = height_;
    // Work queued for the main thread (a completion) asks the page for a turn.
    scene_.setAudioBackend(std::make_unique<WebAudio>());
    scene_.setWakeHook([] {
        EM_ASM({
            if (Module.lumenWake) Module.lumenWake();
        });
    });
    scene_.begin();
    started_ = true;
}

double WebApp::turn(double now) {
    lastPainted_ = false;
    lastSteps_ = 0;
    if (!started_) return std::numeric_limits<double>::infinity();
    if (lastTurnAt_ < 0) lastTurnAt_ = now;
    // Hidden, the game's own time stands still; a held quit's deadline runs on.
    const bool running = visible_ || scene_.quitHeld();
    owed_ = running ? owed_ + std::max(0.0, now - lastTurnAt_) : 0;
    lastTurnAt_ = now;
    double due = scene_.nextDueTime();
    while (owed_ + kTimeEpsilon >= kFrameStep) {
        if (Scene::idleAt(scene_.clock().time() + kFrameStep, due)) {
            scene_.skipFrame(kFrameStep);
        } else if (lastSteps_ == kMostStepsPerTurn) {
            owed_ = 0;  // far behind (a stalled tab): drop the rest rather than race
            break;
        } else {
            scene_.step(kFrameStep);
            ++lastSteps_;
            due = scene_.nextDueTime();
        }
        owed_ -= kFrameStep;
    }
    if (visible_ && paint()) {
        scene_.stir();  // what changed on screen was set off by something: the next frames run
        due = scene_.nextDueTime();
    }
    if (!visible_ && !scene_.quitHeld()) return std::numeric_limits<double>::infinity();
    if (!std::isfinite(due)) return due;
    return std::max(0.0, due - scene_.clock().time() - owed_);
}

bool WebApp::paint() {
    if (!frame_.list(scene_, width_, height_)) return false;
    lumen_canvas_paint(frame_.json().c_str());
    frame_.markPainted();
    lastPainted_ = true;
    return true;
}

Vec2 WebApp::toSurface(Vec2 canvasPoint) const { return WebView::fit(width_, height_).toPixels(canvasPoint); }

void WebApp::resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    scene_.platform().info.screenWidth = width_;
    scene_.platform().info.screenHeight = height_;
    frame_.invalidate();
    scene_.stir();
}

void WebApp::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (visible) frame_.invalidate();
    applyPause();
}

void WebApp::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    applyPause();
}

void WebApp::applyPause() {
    const bool paused = !visible_ || !focused_;
    if (paused == pausedNotified_) return;
    pausedNotified_ = paused;
    if (paused) {
        // Keys let go while the page is away never report their release.
        backKeysDown_.clear();
        updateBackKey();
    }
    scene_.stir();
    scene_.notifyPause(paused);
}

void WebApp::pointer(int phase, int id, float x, float y) {
    const Vec2 p = frame_.view().outputWidth() > 0 ? frame_.view().toCanvas({x, y})
                                                   : WebView::fit(width_, height_).toCanvas({x, y});
    if (phase == 0) {
        if (pointerId_ >= 0) return;  // one pointer at a time
        pointerId_ = id;
        scene_.stir();
        scene_.input().setPointerPosition(p);
        scene_.pointerDown(p);
        return;
    }
    if (id != pointerId_) return;
    scene_.input().setPointerPosition(p);
    if (phase == 1) return;
    pointerId_ = -1;
    scene_.stir();
    scene_.pointerUp(p);
}

void WebApp::key(const KeyStroke& stroke, bool down, bool repeat) {
    scene_.stir();
    // While a text field has the focus, Backspace erases in it and is no back key.
    if (stroke.name == "Backspace" && scene_.focus().typingField() != nullptr) {
        if (down) scene_.focus().eraseInField();
        return;
    }
    if (isBackKey(stroke.name)) {
        if (down)
            backKeysDown_.insert(stroke.name);
        else
            backKeysDown_.erase(stroke.name);
        updateBackKey();
        return;
    }
    if (!down) return;
    // A held arrow keeps moving the focus; a held press key presses once.
    if (repeat && !arrowDirection(stroke)) return;
    scene_.keyStroke(stroke);
}

void WebApp::typeText(const std::string& text) {
    scene_.stir();
    scene_.focus().typeIntoField(text);
}

void WebApp::updateBackKey() { scene_.input().setBackKeyHeld(!backKeysDown_.empty()); }

}  // namespace engine::web

// The page's calls (lumen-page.js).
extern "C" {

EMSCRIPTEN_KEEPALIVE double lumen_turn(double now) {
    auto* app = engine::web::WebApp::current();
    return app != nullptr ? app->turn(now) : std::numeric_limits<double>::infinity();
}

EMSCRIPTEN_KEEPALIVE int lumen_last_turn_painted() {
    auto* app = engine::web::WebApp::current();
    return app != nullptr && app->lastTurnPainted() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void lumen_resize(int width, int height) {
    if (auto* app = engine::web::WebApp::current()) app->resize(width, height);
}

EMSCRIPTEN_KEEPALIVE void lumen_visible(int visible) {
    if (auto* app = engine::web::WebApp::current()) app->setVisible(visible != 0);
}

EMSCRIPTEN_KEEPALIVE void lumen_focused(int focused) {
    if (auto* app = engine::web::WebApp::current()) app->setFocused(focused != 0);
}

EMSCRIPTEN_KEEPALIVE void lumen_pointer(int phase, int id, float x, float y) {
    if (auto* app = engine::web::WebApp::current()) app->pointer(phase, id, x, y);
}

// `name`: the key's name as the page reads it (KeyboardEvent.key, mapped by the page to the
// game's names); unknown keys are dropped here.
EMSCRIPTEN_KEEPALIVE void lumen_key(const char* name, int mods, int down, int repeat) {
    auto* app = engine::web::WebApp::current();
    if (app == nullptr) return;
    engine::KeyStroke stroke;
    stroke.name = engine::canonicalKeyName(name);
    if (stroke.name.empty()) return;
    stroke.ctrl = (mods & 1) != 0;
    stroke.alt = (mods & 2) != 0;
    stroke.shift = (mods & 4) != 0;
    app->key(stroke, down != 0, repeat != 0);
}

EMSCRIPTEN_KEEPALIVE void lumen_type(const char* text) {
    if (auto* app = engine::web::WebApp::current()) app->typeText(text);
}
}
