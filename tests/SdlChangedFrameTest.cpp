// Frames drawn by repainting only what changed must equal frames drawn whole, pixel for pixel,
// on every frame of a short game: the logo, the menu with the side menu sliding out and back,
// the stage list, a stage with presses, the end-of-play pop-up and the quit pop-up.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <sstream>
#include <string>

#include "GameSceneFixture.h"
#include "app/ScriptCommands.h"
#include "engine/ScriptRunner.h"
#include "engine/sdl/OffscreenRenderer.h"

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
    EXPECT_EQ(level(), 210) << "the stage did not end with its pop-up";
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

}  // namespace
