#pragma once
// The browser front end: runs the scene on the page's clock, paints its frames on the page's
// canvas (engine/web/lumen_canvas.js), and takes the page's pointer, keyboard, visibility and
// focus events. The page calls turn() when a frame is due and schedules the next call from its
// answer, so an idle game schedules no frames at all; a hidden page steps its quit deadline only
// and paints nothing. One pointer, as in the window: a second finger is ignored while one is down.
#include <memory>
#include <set>
#include <string>

#include "engine/Controls.h"
#include "engine/web/FrameList.h"

namespace engine {
class Scene;
}

namespace engine::web {

class WebApp {
public:
    explicit WebApp(Scene& scene);
    ~WebApp();
    WebApp(const WebApp&) = delete;
    WebApp& operator=(const WebApp&) = delete;

    // Begins the scene and makes this the app the page's calls reach.
    void start();

    // Runs the frames owed up to `now` (seconds on the page's clock) and paints the last one when
    // it changed. Returns the seconds until the next frame with work in it (infinity for none).
    double turn(double now);

    void resize(int width, int height);  // the drawing surface's size in pixels
    void setVisible(bool visible);
    void setFocused(bool focused);
    // `phase`: 0 down, 1 moved, 2 up, 3 cancelled. `pointer` tells pointers apart.
    void pointer(int phase, int pointer, float x, float y);
    // A key by its game name (Controls.h), with its modifiers; `down` false for its release.
    void key(const KeyStroke& stroke, bool down, bool repeat);
    void typeText(const std::string& text);

    Scene& scene() { return scene_; }
    // A canvas point in the drawing surface's pixels (as the last frame mapped them).
    Vec2 toSurface(Vec2 canvasPoint) const;

    // The app of the page, or none before start().
    static WebApp* current();

    // What the last turn did, for the page's figures: whether it painted, and the frames it stepped.
    bool lastTurnPainted() const { return lastPainted_; }
    int lastTurnSteps() const { return lastSteps_; }

private:
    bool paint();
    void applyPause();
    void updateBackKey();

    Scene& scene_;
    FrameList frame_;
    int width_ = 720, height_ = 1280;
    bool visible_ = true, focused_ = true;
    bool pausedNotified_ = false;
    bool started_ = false;
    double lastTurnAt_ = -1;
    double owed_ = 0;
    int pointerId_ = -1;  // the pointer that is down, or -1
    std::set<std::string> backKeysDown_;
    bool lastPainted_ = false;
    int lastSteps_ = 0;
};

}  // namespace engine::web
