// Press-and-release cycles per second of the scene board (BeadMgr) in the headless scene,
// single-threaded, on random 10 x 10 boards of five colours. Each cycle presses a bead that
// has a partner, releases it (removal, fall, close, move record, end-of-play check) and runs
// one 1/60 s frame, so the glides, resizes and effects it starts are paid for too.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/Platform.h"
#include "engine/Scene.h"
#include "game/BeadMgr.h"
#include "game/BeadTemplate.h"
#include "game/BlockColor.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct HeadlessBoard {
    std::unique_ptr<engine::Scene> scene;
    BeadMgr* board = nullptr;
    int nextCell = 0;

    HeadlessBoard() {
        ClsData::reset();
        ClsData::G_RootPAthpersistentDataPath = std::filesystem::temp_directory_path().string();
        ClsData::G_GameMode = gamemode::kStageS;
        engine::PlatformInfo info;
        info.persistentDataPath = ClsData::G_RootPAthpersistentDataPath;
        scene = std::make_unique<engine::Scene>(info);
        scene->random().setSeed(2024);
        engine::SceneObject& managers = scene->canvas().createChild("Managers");
        managers.createChild("LogMgr").addComponent<LogMgr>();
        managers.createChild("BlockColor").addComponent<BlockColor>();
        board = &game::beadtemplate::addBoard(scene->canvas());
        board->colorkindcount = 5;
        scene->begin();
        newGame();
    }
    ~HeadlessBoard() {
        scene.reset();
        ClsData::reset();
    }

    void newGame() {
        board->InitializeBlock(false);
        for (int i = 0; i < 18; ++i) scene->step(kFrame);
        board->PlayGameStartRandom();
    }

    // The next cell, in a rotating scan, whose bead has a same-coloured neighbour; -1 if none.
    int cellWithPartner() {
        const int cells = board->cols * board->rows;
        for (int k = 0; k < cells; ++k) {
            const int i = (nextCell + k) % cells;
            if (board->AllFindMatchBeadAuto(i / board->rows, i % board->rows)) {
                nextCell = (i + 37) % cells;
                return i;
            }
        }
        return -1;
    }

    BaseBead& beadInCell(int i) {
        return *board->BaseBeadList[static_cast<size_t>(board->BeadPosList[static_cast<size_t>(i)].idx)];
    }
};

template <class Press>
void runCycles(benchmark::State& state, Press press) {
    HeadlessBoard game;
    for (auto _ : state) {
        int cell = game.cellWithPartner();
        if (cell < 0) {
            state.PauseTiming();
            game.newGame();
            cell = game.cellWithPartner();
            state.ResumeTiming();
        }
        press(game, cell);
        game.scene->step(kFrame);
    }
    state.SetItemsProcessed(state.iterations());
}

// Through the piece's press handler, as the automatic player presses.
void BM_BoardPressReleaseHandler(benchmark::State& state) {
    runCycles(state, [](HeadlessBoard& game, int cell) {
        BaseBead& bead = game.beadInCell(cell);
        bead.HandlePress(true);
        bead.HandlePress(false);
    });
}
BENCHMARK(BM_BoardPressReleaseHandler);

// Through pointer events at the piece's place, hit test included, as a player presses.
void BM_BoardPressReleasePointer(benchmark::State& state) {
    runCycles(state, [](HeadlessBoard& game, int cell) {
        const engine::Vec2 at = game.beadInCell(cell).object().canvasPosition();
        game.scene->pointerDown(at);
        game.scene->pointerUp(at);
    });
}
BENCHMARK(BM_BoardPressReleasePointer);

}  // namespace

BENCHMARK_MAIN();
