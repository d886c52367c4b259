#pragma once
// A headless scene holding the board and what it needs (error log, colour table), a fresh data
// folder and a known cipher key, with helpers to lay out boards, press beads and run frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "game/BeadMgr.h"
#include "game/BeadTemplate.h"
#include "game/BlockColor.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"
#include "persist/BeadListData.h"

namespace boardtest {

inline constexpr double kFrame = 1.0 / 60.0;

// A 10 x 10 layout from its columns, each written bottom to top; missing cells are empty.
inline std::string columns(const std::vector<std::string>& cols, int rows = 10, int colCount = 10) {
    std::string digits;
    for (int c = 0; c < colCount; ++c) {
        std::string column = c < static_cast<int>(cols.size()) ? cols[static_cast<size_t>(c)] : "";
        column.resize(static_cast<size_t>(rows), '9');
        digits += column;
    }
    return digits;
}

// The column `col` (bottom to top) of a layout text.
inline std::string columnOf(const std::string& digits, int col, int rows = 10) {
    return digits.substr(static_cast<size_t>(col * rows), static_cast<size_t>(rows));
}

class BoardFixture : public testing::Test {
protected:
    void SetUp() override {
        ClsData::reset();
        static std::atomic<int> counter{0};
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("lumen-board-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dataDir_);
        ClsData::G_RootPAthpersistentDataPath = dataDir_.string();
        savedConfig_ = persist::BuildConfig::current();
        persist::BuildConfig config;
        config.cipherKeyText = "BoardTestKeyText";
        persist::BuildConfig::setCurrent(config);
        AesEncryptor::resetForTests();
        savedStageS0_ = BeadListData::G_StageListS[0];
        savedStageB0_ = BeadListData::G_StageListB[0];
        engine::setConsoleSink([this](const std::string& line) { console.push_back(line); });

        engine::PlatformInfo info;
        info.persistentDataPath = dataDir_.string();
        scene = std::make_unique<engine::Scene>(info);
        scene->random().setSeed(12345);
        engine::SceneObject& managers = scene->canvas().createChild("Managers");
        managers.createChild("LogMgr").addComponent<LogMgr>();
        managers.createChild("BlockColor").addComponent<BlockColor>();
        board = &game::beadtemplate::addBoard(scene->canvas());
        scene->begin();
    }

    // Leaves out the floating scores and pop effects: they change nothing the rules decide, and
    // over thousands of games they cost most of the frame time.
    void withoutScoreAndPopEffects() {
        for (BaseBead* bead : board->BaseBeadList) {
            bead->ScoreTemplate = nullptr;
            bead->EffectTemplate = nullptr;
        }
    }

    void TearDown() override {
        scene.reset();
        engine::setConsoleSink(nullptr);
        BeadListData::G_StageListS[0] = savedStageS0_;
        BeadListData::G_StageListB[0] = savedStageB0_;
        persist::BuildConfig::setCurrent(savedConfig_);
        AesEncryptor::resetForTests();
        ClsData::reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

    void run(double seconds) {
        const int frames = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) scene->step(kFrame);
    }

    // Starts stage 0 of the set of `mode` with the given layout, as the stage button does:
    // reset, 0.2 s, start.
    void startStage(const std::string& digits, int mode = gamemode::kStageS) {
        ClsData::G_GameMode = mode;
        BeadListData1& record =
            mode == gamemode::kStageS ? BeadListData::G_StageListS[0] : BeadListData::G_StageListB[0];
        record.beaddata = digits;
        record.savekind = mode;
        board->InitializeBlock(false);
        run(0.2);
        board->PlayGameStartStage(0);
    }

    // Starts an endless game as its command does: reset, 0.3 s, random start.
    void startEndless() {
        ClsData::G_GameMode = gamemode::kEndless;
        board->InitializeBlock(false);
        run(0.3);
        ClsData::G_EndlessCurrScore = 0;
        board->PlayGameStartRandom();
    }

    BaseBead& beadIn(int col, int row) { return *board->BaseBeadList[static_cast<size_t>(board->cell(col, row).idx)]; }

    // Press and release through the piece's press handler; no frame passes.
    void pressRelease(int col, int row) {
        BaseBead& bead = beadIn(col, row);
        bead.HandlePress(true);
        bead.HandlePress(false);
    }

    // A player's tap: pointer down and up at the piece's place on the canvas.
    void tap(int col, int row) {
        const engine::Vec2 at = beadIn(col, row).object().canvasPosition();
        scene->pointerDown(at);
        scene->pointerUp(at);
    }

    std::string layout() const { return board->layoutDigits(); }

    // Every occupied cell's piece rests at its home at full size and knows its bead number, no
    // piece stands in two cells, and every other piece is hidden.
    void expectPiecesAtRest() const {
        std::set<int> onBoard;
        for (int col = 0; col < board->cols; ++col) {
            for (int row = 0; row < board->rows; ++row) {
                const BeadPosData& c = board->cell(col, row);
                if (c.state == BeadPosData::EMPTY) continue;
                EXPECT_TRUE(onBoard.insert(c.idx).second) << "bead " << c.idx << " stands in two cells";
                const BaseBead& bead = *board->BaseBeadList[static_cast<size_t>(c.idx)];
                EXPECT_EQ(bead.mData.idx, c.idx);
                EXPECT_EQ(bead.object().localPosition().xy(), board->homePosition(col, row)) << col << "," << row;
                EXPECT_EQ(bead.object().localScale().xy(), (engine::Vec2{1, 1})) << col << "," << row;
            }
        }
        for (size_t i = 0; i < board->BaseBeadList.size(); ++i) {
            if (onBoard.contains(static_cast<int>(i))) continue;
            EXPECT_EQ(board->BaseBeadList[i]->object().localScale().xy(), (engine::Vec2{0, 0})) << "bead " << i;
        }
    }

    std::string errorLog() const {
        const std::string path = (dataDir_ / "ErrorLog.log").string();
        return engine::fileExists(path) ? engine::readWholeFile(path) : std::string();
    }

    std::string dataPath(const std::string& name) const { return (dataDir_ / name).string(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    std::unique_ptr<engine::Scene> scene;
    BeadMgr* board = nullptr;
    std::vector<std::string> console;

private:
    std::filesystem::path dataDir_;
    persist::BuildConfig savedConfig_;
    BeadListData1 savedStageS0_;
    BeadListData1 savedStageB0_;
};

}  // namespace boardtest
