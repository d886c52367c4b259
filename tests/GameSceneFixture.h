#pragma once
// The whole game scene, built as the program builds it, over a fresh data folder and an installed
// folder holding a few stage definitions of the test's own. A test plays it the way a player
// does: clicks on named buttons, presses on beads, the back key held for some frames, and time.
#include <optional>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/TestSandbox.h"
#include "app/GameScene.h"
#include "app/GameState.h"
#include "engine/AtomicFile.h"
#include "engine/Audio.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "game/BeadMgr.h"
#include "game/BoardScript.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "persist/AesEncryptor.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"

namespace apptest {

inline constexpr double kFrame = 1.0 / 60.0;

// A 10 x 10 layout from its columns, each written bottom to top; the rest of the board is empty.
inline std::string boardOf(const std::vector<std::string>& columns) {
    std::string digits;
    for (size_t c = 0; c < 10; ++c) {
        std::string column = c < columns.size() ? columns[c] : "";
        column.resize(10, '9');
        digits += column;
    }
    return digits;
}

struct StageDef {
    int idx;
    std::string board;
    int v1, v2, v3;
    int kind = 1;
    int colors = 2;
};

// Stage 1 of S: two pairs, 6 points each, 12 in all. Stage 2: the order of the presses counts,
// 18 (bottom pair first) or 26 (middle pair first). Stage 3: the same board as stage 1 with a
// target it cannot reach. B stage 1: one pair, 2 beads.
inline std::vector<StageDef> defaultStagesS() {
    return {{0, boardOf({"00", "11"}), 12, 20, 30},
            {1, boardOf({"010", "010"}), 18, 26, 40},
            {2, boardOf({"00", "11"}), 500, 600, 700}};
}
inline std::vector<StageDef> defaultStagesB() { return {{0, boardOf({"00"}), 2, 3, 4, 2}}; }

class GameSceneFixture : public testing::Test {
protected:
    void SetUp() override {
        ClsData::reset();
        root_ = testsupport::freshTempFolder("lumen-game");
        std::filesystem::create_directories(root_ / "install" / "assets");
        std::filesystem::copy_file(std::filesystem::path(LUMEN_SOURCE_DIR) / "assets" / "realtime.json",
                                   root_ / "install" / "assets" / "realtime.json");
        sandbox_.emplace(root_, persist::BuildConfig::load(std::string(LUMEN_SOURCE_DIR) + "/assets/lumen.toml"),
                         console);
        writeStages(defaultStagesS(), defaultStagesB());
    }

    void TearDown() override {
        scene.reset();
        sandbox_.reset();
    }

    void writeStages(const std::vector<StageDef>& s, const std::vector<StageDef>& b) {
        engine::writeFileAtomically((root_ / "install" / "assets" / "BeadListData_S.xml").string(), definitions(s));
        engine::writeFileAtomically((root_ / "install" / "assets" / "BeadListData_B.xml").string(), definitions(b));
    }

    // Builds and begins the game scene, as the program does, and lets the definitions load
    // (unless told not to wait for them).
    void launch(engine::SystemLanguage language = engine::SystemLanguage::English, bool awaitDefinitions = true) {
        engine::PlatformInfo info;
        info.persistentDataPath = (root_ / "home").string();
        info.dataPath = (root_ / "install").string();
        info.systemLanguage = language;
        scene = std::make_unique<engine::Scene>(info);
        scene->random().setSeed(7);
        app::buildGameScene(*scene);
        scene->begin();
        for (int i = 0;
             awaitDefinitions && i < 30 && !(BeadListMgr::instance && BeadListMgr::instance->definitionsLoadFinished());
             ++i)
            step();
    }

    // A new process on the same folders: every static record starts over.
    void relaunch(bool awaitDefinitions = true) {
        scene.reset();
        ClsData::reset();
        AesEncryptor::resetForTests();
        launch(engine::SystemLanguage::English, awaitDefinitions);
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->step(kFrame);
    }
    void run(double seconds) { step(static_cast<int>(std::ceil(seconds / kFrame - 1e-6))); }

    void click(const std::string& name) {
        std::string error;
        ASSERT_TRUE(scene->clickObject(name, &error)) << error;
        step();
    }
    // Holds the back key for some frames, then lets it go for one: one press.
    void back(int frames = 1) {
        scene->input().setBackKeyHeld(true);
        step(frames);
        scene->input().setBackKeyHeld(false);
        step();
    }
    void backPresses(int presses) {
        for (int i = 0; i < presses; ++i) back();
    }
    void bead(int col, int row) {
        const std::string error = pressBeadInCell(*scene, col, row);
        ASSERT_EQ(error, "") << "bead " << col << " " << row;
        run(1.0);  // the group pops, the beads above fall and the columns close
    }
    // Presses the first bead that has a neighbour of its colour; false when the board has none.
    bool pressAnyGroup() {
        BeadMgr* board = BeadMgr::instance;
        for (int col = 0; col < board->cols; ++col)
            for (int row = 0; row < board->rows; ++row) {
                const int c = board->cellColour(col, row);
                if (c == 9) continue;
                if ((row + 1 < board->rows && board->cellColour(col, row + 1) == c) ||
                    (col + 1 < board->cols && board->cellColour(col + 1, row) == c)) {
                    bead(col, row);
                    return true;
                }
            }
        return false;
    }

    nlohmann::json state() { return app::gameState(*scene); }
    bool isShown(const std::string& name) { return state().value(name, false); }
    bool popupOpen(const std::string& name) {
        const nlohmann::json now = state();
        for (const auto& p : now["popups"])
            if (p == name) return true;
        return false;
    }
    std::string text(const std::string& key) { return state().value(key, std::string("<none>")); }
    int level() const { return ClsData::G_MenuLevel; }

    // From the logo to the menu panel.
    void toMenu() {
        run(2.05);
        click("GameStartClick");
    }
    // From the menu to stage `button` (0-based on the first page) of a stage set's mode.
    void startStage(int mode, int button) {
        click(mode == gamemode::kStageS ? "GamePlay1Click" : "GamePlay2Click");
        char name[48];
        std::snprintf(name, sizeof name, "List%02d%02d%02d", button, button % 4, button / 4);
        click(name);
        run(0.5);
    }

    std::vector<std::string> effectSounds() const {
        std::vector<std::string> clips;
        const auto* recorder = dynamic_cast<const engine::RecordingAudioBackend*>(&scene->audio());
        if (recorder == nullptr) return clips;
        for (const auto& e : recorder->events())
            if (e.kind == "oneshot") clips.push_back(e.clip);
        return clips;
    }

    // With LUMEN_SCREENSHOT_DIR set, keeps the frame drawn now as NAME.png there, to be looked at.
    void keepScreenshot(const std::string& name) {
        const char* folder = std::getenv("LUMEN_SCREENSHOT_DIR");
        if (folder == nullptr) return;
        engine::sdl::OffscreenRenderer frame;
        frame.draw(*scene);
        frame.writePng(std::string(folder) + "/" + name + ".png");
    }
    std::string dataFolder() const { return (root_ / "home" / "Data").string(); }
    std::string errorLog() const {
        const std::string path = dataFolder() + "/ErrorLog.log";
        return engine::fileExists(path) ? engine::readWholeFile(path) : "";
    }

    std::unique_ptr<engine::Scene> scene;
    std::vector<std::string> console;
    const std::filesystem::path& root() const { return root_; }

private:
    static std::string definitions(const std::vector<StageDef>& stages) {
        std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<BeadList>\n";
        for (const StageDef& d : stages)
            text += "  <Stage idx=\"" + std::to_string(d.idx) + "\" ColorCount=\"" + std::to_string(d.colors) +
                    "\" SaveKind=\"" + std::to_string(d.kind) + "\" SaveValue=\"" + std::to_string(d.v1) +
                    "\" SaveValue2=\"" + std::to_string(d.v2) + "\" SaveValue3=\"" + std::to_string(d.v3) +
                    "\" BeadData=\"" + d.board + "\" ClearFlag=\"Well done\"/>\n";
        return text + "</BeadList>\n";
    }

    std::filesystem::path root_;
    std::optional<testsupport::TestSandbox> sandbox_;
};

}  // namespace apptest
