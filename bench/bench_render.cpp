// Time to draw one frame of the play screen of the endless game (every panel of the scene, the
// header, the texts and all 100 beads) with SDL's software renderer onto a surface, at the
// phone canvas size and at the default window size: drawn whole, and drawn by changes when
// nothing changed (what the window pays while the player thinks).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/GameScene.h"
#include "engine/Scene.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "game/BeadMgr.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

void runSeconds(engine::Scene& scene, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) scene.step(kFrame);
}

void click(engine::Scene& scene, const std::string& name) {
    std::string error;
    if (!scene.clickObject(name, &error)) throw std::runtime_error("bench_render: " + error);
    runSeconds(scene, 1.0);
}

// The game as the program builds it, played from the start screen into the endless game.
std::unique_ptr<engine::Scene> playScreen(const std::filesystem::path& home) {
    ClsData::reset();
    persist::BuildConfig::setCurrent(persist::BuildConfig::load(persist::BuildConfig::defaultPath(LUMEN_SOURCE_DIR)));
    engine::PlatformInfo info;
    info.persistentDataPath = home.string();
    info.dataPath = LUMEN_SOURCE_DIR;
    auto scene = std::make_unique<engine::Scene>(info);
    scene->random().setSeed(2024);
    app::buildGameScene(*scene);
    scene->begin();
    runSeconds(*scene, 3.0);  // past the logo
    click(*scene, "GameStartClick");
    click(*scene, "GamePlay3Click");
    if (BeadMgr::instance == nullptr || BeadMgr::instance->layoutDigits().find('9') != std::string::npos)
        throw std::runtime_error("bench_render: the endless board is not full");
    return scene;
}

void BM_DrawPlayScreen(benchmark::State& state) {
    const auto home = std::filesystem::temp_directory_path() / ("lumen-bench-render-" + std::to_string(::getpid()));
    auto scene = playScreen(home);
    engine::sdl::OffscreenRenderer renderer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    renderer.draw(*scene);  // the first frame paints every picture once
    for (auto _ : state) {
        renderer.draw(*scene);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    scene.reset();
    ClsData::reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

void BM_DrawUnchangedPlayScreen(benchmark::State& state) {
    const auto home = std::filesystem::temp_directory_path() / ("lumen-bench-render-" + std::to_string(::getpid()));
    auto scene = playScreen(home);
    engine::sdl::OffscreenRenderer renderer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    renderer.draw(*scene);
    for (auto _ : state) {
        if (!renderer.drawChanges(*scene).empty()) state.SkipWithError("an unchanged scene repainted");
        benchmark::ClobberMemory();
    }
    scene.reset();
    ClsData::reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

}  // namespace

BENCHMARK(BM_DrawPlayScreen)->Args({720, 1280})->Args({540, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawUnchangedPlayScreen)->Args({720, 1280})->Args({540, 960})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
