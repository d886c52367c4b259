// Time to draw one frame of the play screen (background, board well, all 100 beads, texts) with
// SDL's software renderer onto a surface, at the phone canvas size and at the default window size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "game/BeadMgr.h"
#include "game/BeadTemplate.h"
#include "game/BlockColor.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

void addPicture(engine::SceneObject& parent, const std::string& sprite, engine::Vec2 at, engine::Vec2 size) {
    engine::SceneObject& o = parent.createChild(sprite);
    o.setLocalPosition(at.x, at.y);
    o.addComponent<engine::Sprite>(sprite)->size = size;
}

void addText(engine::SceneObject& parent, const std::string& text, engine::Vec2 at, float fontSize) {
    engine::SceneObject& o = parent.createChild("Label");
    o.setLocalPosition(at.x, at.y);
    auto* label = o.addComponent<engine::Label>(text);
    label->size = {600, fontSize * 1.5f};
    label->fontSize = fontSize;
    label->bold = true;
}

// The play screen: a full board of four colours under the texts and buttons of a stage.
std::unique_ptr<engine::Scene> playScreen() {
    ClsData::reset();
    ClsData::G_RootPAthpersistentDataPath = (std::filesystem::temp_directory_path() / "lumen-bench-render").string();
    engine::PlatformInfo info;
    info.persistentDataPath = ClsData::G_RootPAthpersistentDataPath;
    auto scene = std::make_unique<engine::Scene>(info);
    scene->random().setSeed(2024);
    engine::SceneObject& canvas = scene->canvas();
    addPicture(canvas, "Background", {0, 0}, {720, 1280});
    addPicture(canvas, "BoardBg", {0, -130}, {716, 716});
    engine::SceneObject& managers = canvas.createChild("Managers");
    managers.createChild("LogMgr").addComponent<LogMgr>();
    managers.createChild("BlockColor").addComponent<BlockColor>();
    BeadMgr& board = beadtemplate::addBoard(canvas);
    board.object().setLocalPosition(0, -130);
    board.object().setLocalScale(0.92f, 0.92f);
    addText(canvas, "STAGE 128", {0, 560}, 44);
    addText(canvas, "12,345", {0, 470}, 64);
    addText(canvas, "Best 23,456", {0, 400}, 30);
    for (int i = 0; i < 4; ++i) addPicture(canvas, "ButtonSecondary", {-270.0f + 180 * i, -560}, {150, 100});
    scene->begin();
    ClsData::G_GameMode = 3;
    board.PlayGameStartRandom();
    for (int i = 0; i < 60; ++i) scene->step(kFrame);  // every bead in place
    return scene;
}

void BM_DrawPlayScreen(benchmark::State& state) {
    auto scene = playScreen();
    engine::sdl::OffscreenRenderer renderer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    renderer.draw(*scene);  // the first frame paints every picture once
    for (auto _ : state) {
        renderer.draw(*scene);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    scene.reset();
    ClsData::reset();
}

}  // namespace

BENCHMARK(BM_DrawPlayScreen)->Args({720, 1280})->Args({540, 960})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
