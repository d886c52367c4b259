#include "engine/sdl/SdlApp.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "engine/ScriptRunner.h"
#include "engine/sdl/PngWriter.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/sdl/WindowPlace.h"
#include "engine/sdl/SdlAudio.h"
#include "art/SpriteArt.h"

namespace engine::sdl {

namespace {

// The game steps fixed frames in a window as headless runs do, as many as real time asks. Past
// a few a turn (a stall, a drag, a loaded machine) game time slows instead of the window freezing
// to catch up. Frames in which nothing is due cost nothing: the loop sleeps through them.
constexpr double kFrameStep = 1.0 / 60.0;
constexpr int kMostStepsPerTurn = 4;
constexpr double kLongestSleep = 1.0;  // nothing due at all: still look round once a second
constexpr int kMinWindowWidth = 180, kMinWindowHeight = 320;
constexpr int kIconSize = 64;

double secondsNow() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool isBackKey(SDL_Keycode key) { return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK; }

constexpr Sint16 kStickThreshold = 16000;  // of 32767: a deliberate push, not a resting stick

KeyStroke keyStrokeOf(const SDL_Keysym& sym) {
    KeyStroke key;
    key.name = canonicalKeyName(SDL_GetKeyName(sym.sym));
    key.ctrl = (sym.mod & KMOD_CTRL) != 0;
    key.alt = (sym.mod & KMOD_ALT) != 0;
    key.shift = (sym.mod & KMOD_SHIFT) != 0;
    return key;
}

std::optional<PadButton> padButtonOf(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        default: return std::nullopt;
    }
}

// A remembered place is used only when the window's middle lands on a display now.
bool onSomeDisplay(const WindowPlace& place) {
    const SDL_Point middle{place.x + place.width / 2, place.y + place.height / 2};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&middle, &bounds)) return true;
    }
    return false;
}

bool environmentSet(const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != '\0';
}

// The name an OpenGL renderer's driver gives itself; empty for other renderers.
std::string openGlRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return {};
    const std::string kind = info.name;
    if (kind != "opengl" && kind != "opengles2" && kind != "opengles") return {};
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr || SDL_GL_GetCurrentContext() == nullptr) return {};
    const unsigned char* name = getString(kGlRenderer);
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// Whether an X display offers a GPU's direct rendering (DRI2 or DRI3, or NVIDIA's own GLX). Without
// it (Xvfb, a remote display) OpenGL there can only rasterise on the CPU, and merely trying it
// loads a rasteriser with a thread per core that stays for the life of the process. Xlib is
// looked up at run time, as SDL itself does; not knowing counts as offering it.
bool xDisplayOffersGpu() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string(driver) != "x11") return true;
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr) return true;
    using Open = void* (*)(const char*);
    using Query = int (*)(void*, const char*, int*, int*, int*);
    using Close = int (*)(void*);
    const auto open = reinterpret_cast<Open>(SDL_LoadFunction(xlib, "XOpenDisplay"));
    const auto query = reinterpret_cast<Query>(SDL_LoadFunction(xlib, "XQueryExtension"));
    const auto close = reinterpret_cast<Close>(SDL_LoadFunction(xlib, "XCloseDisplay"));
    bool offers = true;
    if (open != nullptr && query != nullptr && close != nullptr) {
        if (void* display = open(nullptr); display != nullptr) {
            int opcode = 0, event = 0, error = 0;
            offers = false;
            for (const char* extension : {"DRI3", "DRI2", "NV-GLX"})
                if (query(display, extension, &opcode, &event, &error) != 0) offers = true;
            close(display);
        }
    }
    SDL_UnloadObject(xlib);
    return offers;
}

// Mesa's and others' drivers that rasterise on the CPU: SDL's own software renderer draws the
// same frames there with less work (no texture uploads, no whole-window copies).
bool drawsOnTheCpu(const std::string& glRenderer) {
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"})
        if (glRenderer.find(name) != std::string::npos) return true;
    return false;
}

void setHints() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");  // the back key reaches the game
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "Lumen");
    // Outside a Wayland session its client library only complains on the error stream before
    // failing; the user's own SDL_VIDEODRIVER still wins over this default.
    if (!environmentSet("WAYLAND_DISPLAY"))
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,KMSDRM", SDL_HINT_DEFAULT);
}

// The requested size, shrunk (keeping its shape) when the display's usable area is smaller.
void fitToDisplay(int& width, int& height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    const double room =
        std::min((usable.w - 40) / static_cast<double>(width), (usable.h - 60) / static_cast<double>(height));
    if (room >= 1) return;
    width = std::max(kMinWindowWidth, static_cast<int>(width * room));
    height = std::max(kMinWindowHeight, static_cast<int>(height * room));
}

std::string displayProblem(const std::string& sdlError) {
    if (!environmentSet("DISPLAY") && !environmentSet("WAYLAND_DISPLAY"))
        return "no display found (DISPLAY and WAYLAND_DISPLAY are not set)";
    return "no display answers (" + sdlError + ")";
}

// SDL falls back to drivers that draw nowhere when it finds no display; a window there would be
// invisible, so they count as no display unless asked for by name (SDL_VIDEODRIVER).
std::string displaylessDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    if (name != "offscreen" && name != "dummy" && name != "evdev") return {};
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (requested != nullptr && name == requested) return {};
    return displayProblem("only an invisible video driver is available");
}

void setWindowIcon(SDL_Window* window) {
    if (!art::hasSprite("Logo")) return;
    try {
        art::SpriteImage icon = art::drawSprite("Logo", kIconSize, kIconSize);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                                            icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (s == nullptr) return;
        SDL_SetWindowIcon(window, s);
        SDL_FreeSurface(s);
    } catch (const std::exception&) {
        // A window without its icon is still a window.
    }
}

}  // namespace

SdlApp::SdlApp(Scene& scene) : scene_(scene) {}

SdlApp::~SdlApp() { closeWindow(); }

std::string SdlApp::noDisplayAdvice(const std::string& reason, const std::string& programPath) {
    return "lumen: cannot open the game window: " + reason +
           "\n"
           "  This machine has no display to show it on. You can:\n"
           "    play under a virtual display:    xvfb-run " +
           programPath +
           "\n"
           "    run without a window, scripted:  " +
           programPath +
           " --headless --script FILE\n"
           "                                     (see \"Running headless\" in README.md)\n";
}

bool SdlApp::openWindow(const WindowSettings& settings) {
    setHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::cerr << noDisplayAdvice(displayProblem(SDL_GetError()), settings.programPath);
        return false;
    }
    videoReady_ = true;
    // SDL keeps some process-wide helpers (the desktop bus connection) until SDL_Quit; it runs
    // at exit, once the scene and its sound are gone.
    static const bool quitAtExit = std::atexit(SDL_Quit) == 0;
    (void)quitAtExit;
    if (const std::string reason = displaylessDriver(); !reason.empty()) {
        std::cerr << noDisplayAdvice(reason, settings.programPath);
        return false;
    }
    int width = std::max(settings.width, kMinWindowWidth), height = std::max(settings.height, kMinWindowHeight);
    fitToDisplay(width, height);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (const auto place = WindowPlace::load(scene_.platform().info.persistentDataPath);
        place && onSomeDisplay(*place)) {
        x = place->x, y = place->y;
        width = std::max(place->width, kMinWindowWidth), height = std::max(place->height, kMinWindowHeight);
    }
    // Hidden until it has its renderer: trying a GPU renderer that is not there re-creates the
    // window, and a shown window would flash up and vanish once for each attempt.
    window_ = SDL_CreateWindow(settings.title.c_str(), x, y, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        std::cerr << noDisplayAdvice(std::string("the window could not be made (") + SDL_GetError() + ")",
                                     settings.programPath);
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
    setWindowIcon(window_);
    rememberPlace();
    // Controllers already plugged in arrive as device-added events, as later ones do.
    controllersReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!controllersReady_) consoleLog(std::string("lumen: no game controllers: ") + SDL_GetError());
    // A renderer asked for by name (SDL_RENDER_DRIVER) is kept whatever draws behind it.
    const bool rendererChosen = environmentSet("SDL_RENDER_DRIVER");
    std::string softwareBecause;
    if (!rendererChosen && !xDisplayOffersGpu()) {
        softwareBecause = "this display offers no direct rendering (DRI), so OpenGL would draw on the CPU";
    } else {
        // A GPU paces presents with the display where it can; the loop keeps its own 1/60 s otherwise.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr) softwareBecause = "no accelerated renderer here";
        if (const std::string gl = renderer_ != nullptr ? openGlRendererName(renderer_) : "";
            drawsOnTheCpu(gl) && !rendererChosen) {
            softwareBecause = "OpenGL here draws on the CPU (" + gl + ")";
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (renderer_ == nullptr) {
        // No GPU (a server, a virtual display): draw on the CPU straight into the window.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ != nullptr)
            consoleLog("lumen: " + softwareBecause +
                       "; drawing with SDL's software renderer (SDL_RENDER_DRIVER=opengl asks for OpenGL)");
    }
    if (renderer_ == nullptr) {
        std::cerr << "lumen: cannot draw into the window: " << SDL_GetError() << '\n';
        return false;
    }
    SDL_ShowWindow(window_);
    // The software renderer draws straight into the window's own surface, which keeps its pixels
    // between frames: only the changed rectangles are drawn and sent to the display. A GPU's
    // buffers are swapped, so there a changed frame is drawn whole.
    SDL_RendererInfo info{};
    drawsInWindowSurface_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    sceneRenderer_ = std::make_unique<SceneRenderer>(renderer_);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    scene_.platform().info.screenWidth = outW;
    scene_.platform().info.screenHeight = outH;
    scene_.platform().fullScreenSwitch = [this](bool full) { return setFullScreen(full); };
    return true;
}

void SdlApp::closeWindow() {
    if (window_ != nullptr && placeKnown_) place_.save(scene_.platform().info.persistentDataPath);
    for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
    controllers_.clear();
    if (controllersReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllersReady_ = false;
    sceneRenderer_.reset();  // its textures belong to the renderer
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    scene_.platform().fullScreenSwitch = nullptr;
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoReady_ = false;
}

int SdlApp::run(const WindowSettings& settings) {
    if (!openWindow(settings)) {
        closeWindow();
        return 1;
    }
    auto audio = std::make_unique<SdlAudio>();
    audio_ = audio.get();
    scene_.setAudioBackend(std::move(audio));
    scene_.setWindowCapture([this](const std::string& path) { return captureWindow(path); });
    if (const char* path = SDL_getenv("LUMEN_FRAME_INTERVALS"); path != nullptr) frameIntervalsPath_ = path;
    // Work queued from other threads wakes the loop from its sleep.
    wakeEvent_ = SDL_RegisterEvents(1);
    scene_.setWakeHook([this] {
        if (wakeEvent_ == static_cast<Uint32>(-1)) return;
        SDL_Event wake{};
        wake.type = wakeEvent_;
        SDL_PushEvent(&wake);
    });
    scene_.begin();
    lastTurnAt_ = secondsNow();
    int code = 0;
    if (!settings.scriptPath.empty()) code = runScript(settings);
    if (code == 0) runFrames(-1);
    scene_.setWakeHook({});
    writeFrameIntervals();
    scene_.notifyQuit();
    if (!settings.screenshotPath.empty())
        if (std::string error = captureWindow(settings.screenshotPath); !error.empty()) {
            std::cerr << "lumen: " << error << '\n';
            if (code == 0) code = 1;
        }
    scene_.setWindowCapture({});
    closeWindow();
    return code;
}

int SdlApp::runScript(const WindowSettings& settings) {
    ScriptRunner runner(scene_, kFrameStep, std::cout);
    if (settings.prepareScript) settings.prepareScript(runner);
    addWindowCommands(runner);
    runner.runFrames = [this](long long count) { runFrames(count); };
    if (const int code = runner.runFile(settings.scriptPath, std::cerr); code != 0) return code;
    // A script that ends with "quit" ends the game; otherwise play goes on in the window.
    if (runner.finished()) scene_.platform().quit();
    return 0;
}

void SdlApp::addWindowCommands(ScriptRunner& runner) {
    // where NAME: where the named active object shows, in canvas units and in window points
    // (for tools that click the real window, such as xdotool).
    runner.addCommand("where", [this](const std::vector<std::string>& args) -> std::string {
        if (args.size() != 1) return "usage: where NAME";
        SceneObject* found = nullptr;
        scene_.forEachObject([&](SceneObject& o) {
            if (found == nullptr && o.name() == args[0] && o.activeInHierarchy() && !o.destroyPending()) found = &o;
        });
        if (found == nullptr) return "no active object named '" + args[0] + "'";
        const Vec2 c = found->canvasPosition();
        const Vec2 w = canvasToWindow(c);
        nlohmann::json out{
            {"where", args[0]}, {"canvas", {c.x, c.y}}, {"window", {std::lround(w.x), std::lround(w.y)}}};
        std::cout << out.dump() << std::endl;
        return {};
    });
}

void SdlApp::runFrames(long long count) {
    long long done = 0;
    const auto wanted = [&] { return count < 0 || done < count; };
    while (wanted() && !scene_.platform().quitRequested()) {
        audio_->pump();
        pollEvents();
        if (scene_.platform().quitRequested()) break;
        const double now = secondsNow();
        // Minimised, the game's own time stands still; a script's frames still run.
        // A held quit's deadline runs on, minimised or not.
        const bool running = !pause_.minimised() || count >= 0 || scene_.quitHeld();
        owed_ = running ? owed_ + (now - lastTurnAt_) : 0;
        lastTurnAt_ = now;
        int stepped = 0;
        double due = scene_.nextDueTime();
        while (owed_ + kTimeEpsilon >= kFrameStep && wanted()) {
            if (Scene::idleAt(scene_.clock().time() + kFrameStep, due)) {
                scene_.skipFrame(kFrameStep);
            } else if (stepped == kMostStepsPerTurn) {
                owed_ = 0;
                break;
            } else {
                scene_.step(kFrameStep);
                ++stepped;
                due = scene_.nextDueTime();
            }
            owed_ -= kFrameStep;
            ++done;
        }
        noteFrameInterval(now, stepped > 0);
        if (!pause_.minimised() && (stepped > 0 || sceneRenderer_->invalidated()) && draw()) due = scene_.nextDueTime();
        if (!wanted()) break;
        sleepUntilDue(due, count < 0 ? -1 : count - done);
    }
}

// Sleeps until the next frame that has work in it is due (at most `framesLeft` frames on, when
// that is not negative), waking early for any event.
void SdlApp::sleepUntilDue(double due, long long framesLeft) {
    double frames = kLongestSleep / kFrameStep;
    if (std::isfinite(due))
        frames = std::max(1.0, std::ceil((due - kTimeEpsilon - scene_.clock().time()) / kFrameStep - 1e-9));
    if (framesLeft >= 0) frames = std::min(frames, static_cast<double>(framesLeft));
    if (pause_.minimised() && framesLeft < 0 && !scene_.quitHeld()) frames = kLongestSleep / kFrameStep;
    const double seconds = std::min(frames * kFrameStep, kLongestSleep) - owed_;
    sleptLong_ = frames > 1;
    if (seconds <= 0) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(seconds * 1000))) != 0) handleEvent(event);
}

// Frame pacing, for the window-cost bench: the time between two turns that both ran a frame,
// when the loop slept only until the next frame between them.
void SdlApp::noteFrameInterval(double now, bool stepped) {
    if (frameIntervalsPath_.empty()) return;
    if (stepped) {
        if (lastSteppedAt_ > 0 && !sleptLong_) frameIntervals_.push_back(now - lastSteppedAt_);
        lastSteppedAt_ = now;
    } else if (sleptLong_) {
        lastSteppedAt_ = 0;
    }
}

void SdlApp::writeFrameIntervals() {
    if (frameIntervalsPath_.empty()) return;
    std::ofstream out(frameIntervalsPath_);
    for (const double interval : frameIntervals_) out << interval * 1000 << '\n';
    if (!out) consoleLog("lumen: cannot write the frame intervals to " + frameIntervalsPath_);
}

// Draws what changed since the last frame and shows it; a frame where nothing drawn changed
// costs only the comparison and presents nothing. What changed on screen was set off by
// something: the frames after it run, whatever the scene's own bookkeeping says.
bool SdlApp::draw() {
    const std::vector<SceneRenderer::Area> areas = sceneRenderer_->drawChanges(scene_, drawsInWindowSurface_);
    if (areas.empty()) return false;
    scene_.stir();
    const SceneRenderer::Area& first = areas.front();
    const bool whole = first.x == 0 && first.y == 0 && first.w == sceneRenderer_->view().outputWidth() &&
                       first.h == sceneRenderer_->view().outputHeight();
    if (!drawsInWindowSurface_ || whole) {
        SDL_RenderPresent(renderer_);
        return true;
    }
    SDL_RenderFlush(renderer_);
    std::vector<SDL_Rect> rects;
    for (const SceneRenderer::Area& a : areas) rects.push_back({a.x, a.y, a.w, a.h});
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    return true;
}

void SdlApp::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handleEvent(event);
}

void SdlApp::handleEvent(const SDL_Event& event) {
    // What an event changes shows in the next frames; only the pointer's moving changes nothing
    // a frame reads before the next press.
    if (event.type != SDL_MOUSEMOTION && event.type != SDL_FINGERMOTION) scene_.stir();
    switch (event.type) {
        case SDL_QUIT:  // also after the last window's close, and on SIGINT or SIGTERM
            scene_.requestQuit();
            break;
        case SDL_APP_TERMINATING:  // the system ends the program now: nothing may hold it
            scene_.platform().quit();
            break;
        case SDL_APP_WILLENTERBACKGROUND: applyPause(pause_.setMinimised(true)); break;
        case SDL_APP_DIDENTERFOREGROUND: applyPause(pause_.setMinimised(false)); break;
        case SDL_WINDOWEVENT: handleWindowEvent(event); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry touches
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down && pointerOwner_ == PointerOwner::None) {
                pointerOwner_ = PointerOwner::Mouse;
                pointerId_ = event.button.button;
                pointerAt(static_cast<float>(event.button.x), static_cast<float>(event.button.y), true);
            } else if (!down && pointerOwner_ == PointerOwner::Mouse && pointerId_ == event.button.button) {
                pointerOwner_ = PointerOwner::None;
                pointerAt(static_cast<float>(event.button.x), static_cast<float>(event.button.y), false);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                scene_.input().setPointerPosition(
                    windowToCanvas(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            const float x = event.tfinger.x * static_cast<float>(w), y = event.tfinger.y * static_cast<float>(h);
            const long long id = static_cast<long long>(event.tfinger.fingerId);
            if (event.type == SDL_FINGERDOWN && pointerOwner_ == PointerOwner::None) {
                pointerOwner_ = PointerOwner::Finger;
                pointerId_ = id;
                pointerAt(x, y, true);
            } else if (pointerOwner_ == PointerOwner::Finger && pointerId_ == id) {
                if (event.type == SDL_FINGERUP) {
                    pointerOwner_ = PointerOwner::None;
                    pointerAt(x, y, false);
                } else {
                    scene_.input().setPointerPosition(windowToCanvas(x, y));
                }
            }
            break;
        }
        case SDL_TEXTINPUT: scene_.focus().typeIntoField(event.text.text); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // While a text field has the focus, Backspace erases in it and is no back key.
            if (event.key.keysym.sym == SDLK_BACKSPACE && scene_.focus().typingField() != nullptr) {
                if (event.type == SDL_KEYDOWN) scene_.focus().eraseInField();
                break;
            }
            if (isBackKey(event.key.keysym.sym)) {
                if (event.type == SDL_KEYDOWN)
                    backKeysDown_.insert(event.key.keysym.sym);
                else
                    backKeysDown_.erase(event.key.keysym.sym);
                updateBackKey();
            } else if (event.type == SDL_KEYDOWN) {
                handleKey(event.key);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED: openController(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: closeController(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            handlePadButton(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: handleStick(event.caxis.axis, event.caxis.value); break;
        default: break;
    }
}

void SdlApp::handleWindowEvent(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: scene_.requestQuit(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: applyPause(pause_.setFocused(false)); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: applyPause(pause_.setFocused(true)); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: applyPause(pause_.setMinimised(true)); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            applyPause(pause_.setMinimised(false));
            sceneRenderer_->invalidate();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            sceneRenderer_->invalidate();  // the display lost what the window showed
            rememberPlace();
            break;
        case SDL_WINDOWEVENT_MOVED: rememberPlace(); break;
        default: break;
    }
}

void SdlApp::applyPause(std::optional<bool> notification) {
    if (!notification) return;
    const bool paused = *notification;
    if (paused) {
        // Keys let go while the window is away never report their release.
        backKeysDown_.clear();
        padBackDown_ = false;
        scene_.input().setBackKeyHeld(false);
    }
    scene_.notifyPause(paused);
}

void SdlApp::updateBackKey() { scene_.input().setBackKeyHeld(!backKeysDown_.empty() || padBackDown_); }

void SdlApp::handleKey(const SDL_KeyboardEvent& event) {
    const KeyStroke key = keyStrokeOf(event.keysym);
    if (key.name.empty()) return;
    // A held arrow keeps moving the focus; a held press key presses once.
    if (event.repeat != 0 && !arrowDirection(key)) return;
    scene_.keyStroke(key);
}

bool SdlApp::setFullScreen(bool full) {
    if (window_ == nullptr) return false;
    if (SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        consoleLog(std::string("lumen: cannot change full screen: ") + SDL_GetError());
        return false;
    }
    if (sceneRenderer_ != nullptr) sceneRenderer_->invalidate();
    return true;
}

void SdlApp::rememberPlace() {
    // Full screen and maximised are passing states; the window's own place is what comes back.
    if ((SDL_GetWindowFlags(window_) &
         (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0)
        return;
    WindowPlace place;
    SDL_GetWindowPosition(window_, &place.x, &place.y);
    SDL_GetWindowSize(window_, &place.width, &place.height);
    if (WindowPlace::parse(place.text())) place_ = place, placeKnown_ = true;
}

void SdlApp::openController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        consoleLog(std::string("lumen: cannot open the game controller: ") + SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (controllers_.count(id) != 0) {
        SDL_GameControllerClose(controller);  // the same device announced twice
        return;
    }
    controllers_[id] = controller;
}

void SdlApp::closeController(int instanceId) {
    const auto it = controllers_.find(instanceId);
    if (it == controllers_.end()) return;
    SDL_GameControllerClose(it->second);
    controllers_.erase(it);
    if (controllers_.empty()) {
        padBackDown_ = false;
        updateBackKey();
    }
}

void SdlApp::handlePadButton(Uint8 sdlButton, bool down) {
    const auto button = padButtonOf(sdlButton);
    if (!button) return;
    if (*button == PadButton::B) {
        padBackDown_ = down;
        updateBackKey();
    } else if (down) {
        scene_.padButton(*button);
    }
}

void SdlApp::handleStick(Uint8 axis, Sint16 value) {
    const bool horizontal = axis == SDL_CONTROLLER_AXIS_LEFTX;
    if (!horizontal && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    const int side = value > kStickThreshold ? 1 : value < -kStickThreshold ? -1 : 0;
    int& held = horizontal ? stickX_ : stickY_;
    if (side == held) return;
    held = side;
    if (side == 0) return;  // back to the middle: the next push moves again
    // The stick's y grows downwards.
    const PadButton button = horizontal ? (side > 0 ? PadButton::DpadRight : PadButton::DpadLeft)
                                        : (side > 0 ? PadButton::DpadDown : PadButton::DpadUp);
    scene_.padButton(button);
}

void SdlApp::pointerAt(float windowX, float windowY, bool down) {
    const Vec2 p = windowToCanvas(windowX, windowY);
    if (down)
        scene_.pointerDown(p);
    else
        scene_.pointerUp(p);
}

Vec2 SdlApp::windowToCanvas(float windowX, float windowY) const {
    int w = 0, h = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const float sx = w > 0 ? static_cast<float>(outW) / static_cast<float>(w) : 1;
    const float sy = h > 0 ? static_cast<float>(outH) / static_cast<float>(h) : 1;
    return CanvasView::fit(outW, outH).toCanvas({windowX * sx, windowY * sy});
}

Vec2 SdlApp::canvasToWindow(Vec2 canvasPoint) const {
    int w = 0, h = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const Vec2 px = CanvasView::fit(outW, outH).toPixels(canvasPoint);
    return {outW > 0 ? px.x * static_cast<float>(w) / static_cast<float>(outW) : px.x,
            outH > 0 ? px.y * static_cast<float>(h) / static_cast<float>(outH) : px.y};
}

std::string SdlApp::captureWindow(const std::string& path) {
    if (renderer_ == nullptr) return "screenshot: no window";
    sceneRenderer_->drawFrame(scene_);
    sceneRenderer_->invalidate();  // drawn but not shown: the next frame shows it all
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return std::string("screenshot: ") + SDL_GetError();
    std::string error;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) != 0) {
        error = std::string("screenshot: cannot read the window: ") + SDL_GetError();
    } else {
        try {
            writePng(surface, path);
        } catch (const std::exception& e) {
            error = std::string("screenshot: ") + e.what();
        }
    }
    SDL_FreeSurface(surface);
    return error;
}

}  // namespace engine::sdl
