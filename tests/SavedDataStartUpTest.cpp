// What start-up does for the saved data, as a player meets it: the data folder kept to its owner,
// leftovers of a killed save removed, one game per data folder, a key text refused, and the
// notices shown when saved progress or a stage set could not be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "GameSceneFixture.h"
#include "app/PopUPMgr.h"
#include "engine/AtomicFile.h"
#include "engine/FolderLock.h"
#include "game/ClsData.h"
#include "persist/StageListFile.h"

namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs the game program; returns its exit status and what it wrote to the error stream.
std::pair<int, std::string> runGame(const std::string& arguments) {
    const std::string command =
        std::string(LUMEN_BINARY_DIR) + "/lumen --headless --frames 1 " + arguments + " 2>&1 >/dev/null";
    std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string output;
    std::array<char, 512> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) output += buffer.data();
    const int status = ::pclose(pipe.release());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class SavedDataStartUp : public apptest::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        writeStages(apptest::defaultStagesS(), apptest::defaultStagesB());
    }
    std::string noticeTitle() { return text("SprDataNoticeTitle"); }
};

TEST_F(SavedDataStartUp, KeepsTheFolderToItsOwnerAndRemovesWhatAKilledSaveLeft) {
    fs::create_directories(dataFolder());
    fs::permissions(dataFolder(), fs::perms(0755));
    const fs::path leftover = fs::path(dataFolder()) / "SSwpqa9l3zsd1d1xsd9g0vfxS01.icfg.tmp-4242-0-99";
    const fs::path earlier = fs::path(dataFolder()) / "ErrorLog.log";
    engine::writeFileAtomically(leftover.string(), "half a save");
    engine::writeFileAtomically(earlier.string(), "an earlier line\n");
    fs::permissions(earlier, fs::perms(0644));
    launch();
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(modeOf(dataFolder()), 0700u);
    EXPECT_EQ(modeOf(earlier), 0600u);
    EXPECT_EQ(engine::readWholeFile(earlier.string()), "an earlier line\n");

    // Every file the game then writes is its owner's only.
    toMenu();
    startStage(gamemode::kStageS, 0);
    while (pressAnyGroup()) {
    }
    run(2);
    ASSERT_TRUE(engine::fileExists(dataFolder() + "/SSwpqa9l3zsd1d1xsd9g0vfxS01.icfg"));
    for (const auto& entry : fs::directory_iterator(dataFolder())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        }
    }
    const fs::path account = fs::path(dataFolder()).parent_path() / "GameServices.sqlite";
    ASSERT_TRUE(fs::exists(account));
    EXPECT_EQ(modeOf(account), 0600u);
}

// The folder the data folder sits in is the player's too: made private when the game makes it,
// left as it is when the player already had one.
TEST_F(SavedDataStartUp, MakesThePersistentFolderPrivateAndLeavesAnExistingOneAsItIs) {
    const fs::path persistent = fs::path(dataFolder()).parent_path();
    launch();
    EXPECT_EQ(modeOf(persistent), 0700u);
    EXPECT_EQ(modeOf(dataFolder()), 0700u);

    scene.reset();
    fs::remove_all(persistent);
    fs::create_directories(persistent);
    fs::permissions(persistent, fs::perms(0750));
    relaunch();
    EXPECT_EQ(modeOf(persistent), 0750u);
    EXPECT_EQ(modeOf(dataFolder()), 0700u);
}

TEST_F(SavedDataStartUp, ProgressThatCouldNotBeReadIsToldOnceOnScreen) {
    fs::create_directories(dataFolder());
    const std::string stageFile = dataFolder() + "/SSwpqa9l3zsd1d1xsd9g0vfxS01.icfg";
    engine::writeFileAtomically(
        stageFile,
        AesEncryptor::Encrypt(persist::formatStageListLine(0, BeadListData1(12, 0, true, 0)), ClsData::G_EncryptFlag) +
            "\nnot a cipher line\n");
    launch();
    run(2.05);
    EXPECT_FALSE(popupOpen("SprDataNotice")) << "nothing is read before the start button";
    click("GameStartClick");
    step();
    ASSERT_TRUE(popupOpen("SprDataNotice"));
    EXPECT_EQ(noticeTitle(), PopUPMgr::kUnreadableTitle);
    EXPECT_EQ(BeadListData::G_StageListS[0].score, 12) << "the line before the damage is read";
    click("SprDataNoticeOK");
    EXPECT_FALSE(popupOpen("SprDataNotice"));
    step(10);
    EXPECT_FALSE(popupOpen("SprDataNotice")) << "told once";

    relaunch();
    toMenu();
    step();
    EXPECT_FALSE(popupOpen("SprDataNotice")) << "the file was repaired from what was read";
    EXPECT_EQ(BeadListData::G_StageListS[0].score, 12);
}

TEST_F(SavedDataStartUp, AStageSetThatCouldNotBeReadSaysSoInsteadOfItsList) {
    engine::writeFileAtomically(
        (fs::path(dataFolder()).parent_path().parent_path() / "install" / "assets" / "BeadListData_S.xml").string(),
        "<BeadList> damaged");
    launch();
    toMenu();
    EXPECT_NE(errorLog().find("::BeadListMgr::XmlLoadData_S="), std::string::npos);
    click("GamePlay1Click");
    ASSERT_TRUE(popupOpen("SprDataNotice"));
    EXPECT_EQ(noticeTitle(), PopUPMgr::kStagesUnavailableTitle);
    EXPECT_FALSE(isShown("PanList"));
    EXPECT_EQ(ClsData::G_GameMode, gamemode::kMenu);
    back();
    EXPECT_FALSE(popupOpen("SprDataNotice")) << "the back key closes it";
    click("GamePlay2Click");
    EXPECT_TRUE(isShown("PanList")) << "the other set opens as ever";
}

TEST_F(SavedDataStartUp, ASecondGameOnTheSameDataFolderSaysSoAndExits) {
    const fs::path home = fs::path(dataFolder()).parent_path();
    fs::create_directories(dataFolder());
    std::string error;
    const auto held = engine::FolderLock::acquire(dataFolder(), error);  // this process is the running game
    ASSERT_TRUE(held) << error;
    engine::writeFileAtomically(dataFolder() + "/x.icfg.tmp-1-2-3", "a save in progress");
    const auto [code, output] = runGame("--data-dir " + home.string());
    EXPECT_EQ(code, 3);
    EXPECT_NE(output.find("Lumen is already running"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(dataFolder() + "/x.icfg.tmp-1-2-3")) << "the running game's files are not touched";
}

TEST_F(SavedDataStartUp, AKeyTextThatIsNotSixteenAsciiCharactersStopsTheStart) {
    const std::string config = engine::readWholeFile(std::string(LUMEN_SOURCE_DIR) + "/assets/lumen.toml");
    fs::create_directories(fs::path(dataFolder()).parent_path());
    const auto key = config.find("key = \"");
    ASSERT_NE(key, std::string::npos);
    for (const char* bad : {"znvKijDAsYhFgrc", "znvKijDAsYhFgrcRx", "znvKijDAsYhFgr\xC3\xA9"}) {
        std::string text = config;
        text.replace(key, config.find('"', key + 7) + 1 - key, std::string("key = \"") + bad + "\"");
        const std::string path = dataFolder() + "-config.toml";
        engine::writeFileAtomically(path, text);
        const auto [code, output] = runGame("--config " + path + " --data-dir " + (dataFolder() + "-run"));
        EXPECT_EQ(code, 3) << bad;
        EXPECT_NE(output.find("must be"), std::string::npos) << output;
        EXPECT_EQ(output.find(bad), std::string::npos) << "the key itself is never shown";
        EXPECT_FALSE(fs::exists(dataFolder() + "-run/Data/ErrorLog.log"));
    }
}

}  // namespace
