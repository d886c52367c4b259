// The error log: console threshold, appended time-stamped lines, and the console fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "engine/AtomicFile.h"
#include "engine/Platform.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"

namespace fs = std::filesystem;

namespace {

struct ErrorLog : ::testing::Test {
    fs::path dir;
    std::vector<std::string> console;
    void SetUp() override {
        ClsData::reset();
        dir = fs::temp_directory_path() / ("lumen-log-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        ClsData::G_RootPAthpersistentDataPath = dir.string();
        engine::setConsoleSink([this](const std::string& l) { console.push_back(l); });
    }
    void TearDown() override {
        engine::setConsoleSink(nullptr);
        ClsData::reset();
        fs::remove_all(dir);
    }
    std::vector<std::string> fileLines() const {
        return engine::splitLines(engine::readWholeFile((dir / "ErrorLog.log").string()));
    }
};

TEST_F(ErrorLog, TwoFailuresGiveTwoTimeStampedLinesInOrderAfterOlderOnes) {
    engine::appendToFile((dir / "ErrorLog.log").string(), "older line\n");
    LogMgr::Write("BeadMgr::FileEndLessSave error=disk full", true, 1);
    LogMgr::Write("ClsStart::FileSettingLoad=bad line", true, 1);
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "older line");
    EXPECT_TRUE(lines[1].ends_with("::BeadMgr::FileEndLessSave error=disk full")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("::ClsStart::FileSettingLoad=bad line")) << lines[2];
    EXPECT_GT(lines[1].size(), std::string("::BeadMgr::FileEndLessSave error=disk full").size());
    EXPECT_EQ(console, (std::vector<std::string>{"BeadMgr::FileEndLessSave error=disk full",
                                                 "ClsStart::FileSettingLoad=bad line"}));
}

TEST_F(ErrorLog, UnwritableFolderGivesOnlyTheConsoleFallback) {
    ClsData::G_RootPAthpersistentDataPath = (dir / "missing" / "folder").string();
    LogMgr::Write("GameInfo2::SetText error=x", true, 1);
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[0], "GameInfo2::SetText error=x");
    EXPECT_EQ(console[1].rfind("Com01::ShowLog Error=", 0), 0u) << console[1];
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(ErrorLog, ConsoleThresholdAndSwitchDecideWhatReachesTheConsole) {
    struct Case {
        bool showFlag;
        int level;
        int logLevel;
        bool showDebug;
        bool toConsole;
        bool toFile;
    };
    for (const Case c : {Case{true, 1, 3, true, true, true}, Case{true, 4, 3, true, false, false},
                         Case{true, 2, 3, true, true, false}, Case{true, 1, 3, false, false, true},
                         Case{false, 1, 3, true, true, false}, Case{false, 9, 0, false, false, false}}) {
        console.clear();
        fs::remove(dir / "ErrorLog.log");
        ClsData::G_LogLevel = c.logLevel;
        ClsData::IsShowDebug = c.showDebug;
        LogMgr::Write("m", c.showFlag, c.level);
        EXPECT_EQ(!console.empty(), c.toConsole) << c.level << c.showFlag;
        EXPECT_EQ(fs::exists(dir / "ErrorLog.log"), c.toFile) << c.level << c.showFlag;
    }
}

TEST_F(ErrorLog, GuardedLogsAThrownFailureUnderItsLabelAndStopsIt) {
    int ranAfter = 0;
    guarded("PopUPMgr::SetSkinSelect=", [&] {
        throw std::runtime_error("PanSkinSelect is not set");
        ++ranAfter;
    });
    guarded("ClickMgr::SetData error=", [&] { ++ranAfter; });
    EXPECT_EQ(ranAfter, 1);
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("::PopUPMgr::SetSkinSelect=PanSkinSelect is not set")) << lines[0];
    EXPECT_EQ(console, (std::vector<std::string>{"PopUPMgr::SetSkinSelect=PanSkinSelect is not set"}));
}

}  // namespace
