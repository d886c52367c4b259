// Frames drawn by repainting only what changed must equal frames drawn whole, pixel for pixel,
// on every frame of a short game: the logo, the menu with the side menu sliding out and back,
// the stage list, a stage with presses, the end-of-play pop-up and the quit pop-up. With the
// software renderer (which keeps its pixels, so only changed rectangles are repainted) and with
// OpenGL under Xvfb (Mesa's llvmpipe), whose swapped buffers are repainted whole when something
// changed and not presented at all when nothing did.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <sstream>
#include <string>

#include "GameSceneFixture.h"
#include "app/ScriptCommands.h"
#include "engine/ScriptRunner.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/sdl/SceneRenderer.h"
#include "tests/VirtualDisplay.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define LUMEN_LEAK_CHECKS 1
#endif
#endif

namespace {

using engine::sdl::OffscreenRenderer;
using engine::sdl::SceneRenderer;

// The first row where two frames differ, or -1 when they are equal byte for byte.
int firstDifferentRow(const OffscreenRenderer& a, const OffscreenRenderer& b) {
    SDL_Surface* x = a.surface();
    SDL_Surface* y = b.surface();
    if (x->w != y->w || x->h != y->h) return 0;
    for (int row = 0; row < x->h; ++row)
        if (std::memcmp(static_cast<const char*>(x->pixels) + row * x->pitch,
                        static_cast<const char*>(y->pixels) + row * y->pitch, static_cast<size_t>(x->w) * 4) != 0)
            return row;
    return -1;
}

class ChangedFrames : public apptest::GameSceneFixture {
protected:
    struct Counts {
        int frames = 0, unchanged = 0, partial = 0, whole = 0, mismatched = 0;
        std::string firstMismatch;
    };

    // Runs the script on the game, drawing each frame both ways and comparing them.
    Counts play(const std::string& script, int width, int height) {
        OffscreenRenderer changes(width, height), whole(width, height);
        engine::ScriptRunner runner(*scene, apptest::kFrame, output_);
        app::addGameCommands(runner, *scene);
        Counts counts;
        runner.afterFrame = [&] {
            const std::vector<SceneRenderer::Area> areas = changes.drawChanges(*scene);
            whole.draw(*scene);
            ++counts.frames;
            if (areas.empty())
                ++counts.unchanged;
            else if (areas.size() == 1 && areas[0] == SceneRenderer::Area{0, 0, width, height})
                ++counts.whole;
            else
                ++counts.partial;
            if (const int row = firstDifferentRow(changes, whole); row >= 0 && counts.mismatched++ == 0)
                counts.firstMismatch = "frame " + std::to_string(counts.frames) + ", row " + std::to_string(row) +
                                       ", menu level " + std::to_string(level());
        };
        std::istringstream lines(script);
        std::string error;
        EXPECT_EQ(runner.run(lines, error), 0) << error;
        return counts;
    }

    std::ostringstream output_;
};

TEST_F(ChangedFrames, EqualWholeFramesThroughMenuListStagePopUpsAndSideMenu) {
    launch();
    const Counts counts = play(
        "wait 2.1\n"              // the logo gives way to the start screen
        "click GameStartClick\n"  // the menu
        "wait 1\n"
        "click MenuLeftHide\n"  // the side menu slides out
        "wait 1\n"
        "click MenuLeftHide\n"  // and back
        "wait 1\n"
        "click GamePlay1Click\n"  // the stage list
        "wait 1\n"
        "click List000000\n"  // the first stage
        "wait 1\n"
        "playgroups 1\n"
        "wait 1\n"
        "playgroups 1\n"  // the last pair: the end-of-play pop-up
        "wait 3\n",
        540, 960);
    EXPECT_EQ(counts.mismatched, 0) << "first at " << counts.firstMismatch;
    EXPECT_EQ(level(), menulevel::kPlayS) << "the stage did not end with its pop-up";
    EXPECT_GT(ClsData::G_CurrScore, 0);
    // The comparison means something only when both paths ran: frames left alone, frames
    // repainted in part, and frames repainted whole (the first, and screens that change all over).
    EXPECT_GT(counts.unchanged, 0);
    EXPECT_GT(counts.partial, 0);
    EXPECT_GE(counts.whole, 1);
}

TEST_F(ChangedFrames, EqualWholeFramesAtTheCanvasSizeWithTheQuitPopUp) {
    launch();
    toMenu();
    const Counts counts = play(
        "wait 1\n"
        "back 2\nback 2\nback 2\nback 2\n"  // the fourth press of the back key on the menu asks whether to quit
        "wait 1\n"
        "back 2\n"  // and the next closes the question
        "wait 1\n"
        "click GamePlay2Click\n"
        "wait 1\n"
        "back 2\n"
        "wait 1\n",
        720, 1280);
    EXPECT_EQ(counts.mismatched, 0) << "first at " << counts.firstMismatch;
    EXPECT_GT(counts.partial, 0);
}

// Two OpenGL windows on a display with GLX: one shows the game as the window back end does
// (repainted whole when the frame changed, else nothing presented), the other draws every frame
// whole. What the first shows, the pixels read back when it presented last, must equal the
// second's every frame.
class ChangedFramesOnOpenGl : public apptest::GameSceneFixture {
protected:
    void SetUp() override {
        apptest::GameSceneFixture::SetUp();
#ifdef LUMEN_LEAK_CHECKS
        // What the desktop bus and the GL driver keep to the end of the process (and the driver
        // takes along when SDL unloads it) is theirs; our own allocations are checked elsewhere.
        __lsan_disable();
        leakChecksOff_ = true;
#endif
        const auto xvfb = testsupport::findProgram("Xvfb");
        if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
        display_ = std::make_unique<testsupport::VirtualDisplay>(*xvfb, true);
        ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
        if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
        ::setenv("DISPLAY", display_->name().c_str(), 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        videoReady_ = true;
        for (Output* o : {&shown_, &whole_}) {
            o->window = SDL_CreateWindow("frames", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
            ASSERT_NE(o->window, nullptr) << SDL_GetError();
            o->renderer = SDL_CreateRenderer(o->window, -1, SDL_RENDERER_ACCELERATED);
            if (o->renderer == nullptr) GTEST_SKIP() << "no OpenGL renderer on this display: " << SDL_GetError();
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(o->renderer, &info);
            if (std::string(info.name) != "opengl") GTEST_SKIP() << "SDL picked " << info.name << ", not opengl";
            o->pixels.resize(static_cast<size_t>(kWidth) * kHeight);
        }
    }
    void TearDown() override {
        for (Output* o : {&shown_, &whole_}) {
            o->scene.reset();
            if (o->renderer != nullptr) SDL_DestroyRenderer(o->renderer);
            if (o->window != nullptr) SDL_DestroyWindow(o->window);
        }
        if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
#ifdef LUMEN_LEAK_CHECKS
        if (leakChecksOff_) __lsan_enable();
#endif
        if (oldDisplay_)
            ::setenv("DISPLAY", oldDisplay_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        apptest::GameSceneFixture::TearDown();
    }

    struct Output {
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        std::unique_ptr<SceneRenderer> scene;
        std::vector<Uint32> pixels;
        void read() { SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kWidth * 4); }
    };
    static constexpr int kWidth = 540, kHeight = 960;
    Output shown_, whole_;

private:
    std::unique_ptr<testsupport::VirtualDisplay> display_;
    std::optional<std::string> oldDisplay_;
    bool videoReady_ = false;
    bool leakChecksOff_ = false;
};

TEST_F(ChangedFramesOnOpenGl, WhatIsShownEqualsAWholeRedrawEveryFrameAndUnchangedFramesPresentNothing) {
    launch();
    shown_.scene = std::make_unique<SceneRenderer>(shown_.renderer);
    whole_.scene = std::make_unique<SceneRenderer>(whole_.renderer);
    std::ostringstream output;
    engine::ScriptRunner runner(*scene, apptest::kFrame, output);
    app::addGameCommands(runner, *scene);
    int frames = 0, unchanged = 0, partial = 0, mismatched = 0;
    std::string firstMismatch;
    runner.afterFrame = [&] {
        ++frames;
        const std::vector<SceneRenderer::Area> areas = shown_.scene->drawChanges(*scene, false);
        if (areas.empty()) {
            ++unchanged;  // the window goes on showing the frame read back when it last presented
        } else {
            if (areas.size() != 1 || !(areas[0] == SceneRenderer::Area{0, 0, kWidth, kHeight})) ++partial;
            shown_.read();
            SDL_RenderPresent(shown_.renderer);
        }
        whole_.scene->drawFrame(*scene);
        whole_.read();
        SDL_RenderPresent(whole_.renderer);
        if (shown_.pixels != whole_.pixels && mismatched++ == 0)
            firstMismatch = "frame " + std::to_string(frames) + ", menu level " + std::to_string(level());
    };
    std::istringstream lines(
        "wait 2.1\n"              // the logo gives way to the start screen
        "click GameStartClick\n"  // the menu
        "wait 1\n"
        "click GamePlay1Click\n"
        "wait 0.7\n"
        "click List000000\n"
        "wait 1\n"
        "playgroups 1\n"
        "wait 0.5\n"
        "playgroups 1\n"  // the end-of-play pop-up
        "wait 1.5\n");
    std::string error;
    ASSERT_EQ(runner.run(lines, error), 0) << error;
    EXPECT_EQ(mismatched, 0) << "first at " << firstMismatch;
    EXPECT_EQ(level(), menulevel::kPlayS) << "the stage did not end with its pop-up";
    EXPECT_EQ(partial, 0) << "a frame on swapped buffers was repainted in part";
    EXPECT_GT(unchanged, frames / 4) << "unchanged frames were presented";
    EXPECT_LT(unchanged, frames);
}

}  // namespace
