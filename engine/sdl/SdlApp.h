#pragma once
// The window front end: a resizable window showing the canvas scaled to fit (letterboxed), a loop
// of 60 frames a second on the real clock, mouse, touch and back-key input, pause and quit
// notifications, sound, and an optional script whose commands run on the frames of the loop.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/sdl/PauseTracker.h"
#include "engine/sdl/WindowPlace.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_KeyboardEvent;
struct _SDL_GameController;
union SDL_Event;

namespace engine {
class Scene;
class ScriptRunner;
}  // namespace engine

namespace engine::sdl {

class SceneRenderer;
class SdlAudio;

struct WindowSettings {
    std::string title = "Lumen";
    int width = 540;  // requested window size in screen points; shrunk to fit a small display
    int height = 960;
    std::string programPath = "lumen";  // shown in the advice printed when there is no display
    std::string scriptPath;             // "-" reads standard input; empty for none
    std::string screenshotPath;         // the last frame is written here when the run ends
    // Gives the script its state provider and the game's own commands.
    std::function<void(ScriptRunner&)> prepareScript;
};

class SdlApp {
public:
    explicit SdlApp(Scene& scene);
    ~SdlApp();
    SdlApp(const SdlApp&) = delete;
    SdlApp& operator=(const SdlApp&) = delete;

    // Opens the window, begins the scene and runs it until the window is closed or the game
    // quits. Returns the exit code: 0, 1 when no window can be opened here (with advice on the
    // error stream), 2 for a bad script line.
    int run(const WindowSettings& settings);

    // The advice printed when no window can be opened.
    static std::string noDisplayAdvice(const std::string& reason, const std::string& programPath);

private:
    bool openWindow(const WindowSettings& settings);
    void closeWindow();
    int runScript(const WindowSettings& settings);
    void addWindowCommands(ScriptRunner& runner);
    // Runs the game for `count` frames (a script's), or until it quits when negative: fixed
    // steps as real time asks, idle frames left out, drawing after each turn that stepped.
    void runFrames(long long count);
    // `due`: the scene's next due time (Scene::nextDueTime).
    void sleepUntilDue(double due, long long framesLeft);
    void noteFrameInterval(double now, bool stepped);
    void writeFrameIntervals();
    void pollEvents();
    void handleEvent(const SDL_Event& event);
    void handleWindowEvent(const SDL_Event& event);
    void applyPause(std::optional<bool> notification);
    // Keys other than the back keys go to the scene (full screen, the focus and the shortcuts).
    // The gamepad: the D-pad and the left stick move the focus, A presses, B is back.
    void handleKey(const SDL_KeyboardEvent& event);
    bool setFullScreen(bool full);  // the platform's full-screen switch
    void updateBackKey();
    void openController(int deviceIndex);
    void closeController(int instanceId);
    void handlePadButton(std::uint8_t button, bool down);
    void handleStick(std::uint8_t axis, std::int16_t value);
    // Notes the window's place and size while it is a plain window; kept when it closes.
    void rememberPlace();
    void pointerAt(float windowX, float windowY, bool down);
    Vec2 windowToCanvas(float windowX, float windowY) const;
    Vec2 canvasToWindow(Vec2 canvasPoint) const;
    // True when something changed on screen.
    bool draw();
    std::string captureWindow(const std::string& path);

    Scene& scene_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> sceneRenderer_;
    SdlAudio* audio_ = nullptr;  // owned by the scene
    bool videoReady_ = false;
    bool drawsInWindowSurface_ = false;  // the software renderer: partial frames can be shown
    PauseTracker pause_;
    // Which input holds the one pointer: a mouse button or a finger; -1 for none.
    enum class PointerOwner { None, Mouse, Finger };
    PointerOwner pointerOwner_ = PointerOwner::None;
    long long pointerId_ = -1;
    std::set<int> backKeysDown_;
    bool padBackDown_ = false;
    bool controllersReady_ = false;
    std::map<int, _SDL_GameController*> controllers_;  // by joystick instance id
    int stickX_ = 0, stickY_ = 0;                      // -1, 0 or 1: where the left stick is pushed
    WindowPlace place_;
    bool placeKnown_ = false;
    double lastTurnAt_ = 0;   // seconds on the performance counter
    double owed_ = 0;         // real seconds not yet stepped
    bool sleptLong_ = false;  // the last sleep was for more than one frame
    std::uint32_t wakeEvent_ = 0;
    // Set by LUMEN_FRAME_INTERVALS: where the frame intervals are written when the run ends.
    std::string frameIntervalsPath_;
    std::vector<double> frameIntervals_;
    double lastSteppedAt_ = 0;
};

}  // namespace engine::sdl
