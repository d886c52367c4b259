// Command handlers through the whole scene: restart and next in each mode, sound and skins, the
// developer tools and the record dumps.
#include "app/ClickMgr.h"
#include "app/DevPanel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "GameSceneFixture.h"
#include "game/SettingsFile.h"
#include "engine/AtomicFile.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"
#include "persist/AesEncryptor.h"
#include "persist/BeadListData.h"

namespace {

using apptest::boardOf;

class Commands : public apptest::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        launch();
        commands = scene->root().getComponentInChildren<ClickMgr>();
        scene->root().getComponentInChildren<DevPanel>()->Allowed = true;  // a developer's game (--developer)
        toMenu();
    }
    std::string settingsLine() const {
        return AesEncryptor::DecryptString(engine::splitLines(engine::readWholeFile(game::settingsfile::path())).back(),
                                           ClsData::G_EncryptFlag);
    }
    ClickMgr* commands = nullptr;
};

TEST_F(Commands, RestartInAStageReplaysItWithItsBestReloaded) {
    startStage(gamemode::kStageS, 0);
    bead(0, 0);
    bead(0, 0);
    ASSERT_EQ(ClsData::G_StageSore, 0);
    click("GameRestartClick");
    EXPECT_FALSE(popupOpen("SprPlayEnd"));
    run(0.25);
    EXPECT_EQ(ClsData::G_StageSore, 0) << "the new start waits 0.3 s";
    run(0.1);
    EXPECT_EQ(state()["board"], boardOf({"00", "11"}));
    EXPECT_EQ(ClsData::G_StageSore, 12);
    EXPECT_EQ(level(), menulevel::kPlayS);
}

TEST_F(Commands, RestartInTheEndlessGameDealsANewRandomBoard) {
    click("GamePlay3Click");
    run(0.4);
    const std::string first = state()["board"];
    bead(0, 0);
    click("GameRestartClick");
    run(0.4);
    const std::string second = state()["board"];
    EXPECT_NE(second, first);
    EXPECT_EQ(second.find('9'), std::string::npos);
    EXPECT_EQ(second.find_first_not_of("0123"), std::string::npos) << "four colours";
    EXPECT_EQ(ClsData::G_EndlessCurrScore, 0);
    EXPECT_EQ(level(), menulevel::kPlayEndless);
}

TEST_F(Commands, NextAfterTheLastStageIsTheFirst) {
    startStage(gamemode::kStageS, 0);
    ClsData::G_CurrStage = ClsData::G_TotStage;
    commands->GoToNextStageClick();
    EXPECT_EQ(ClsData::G_CurrStage, 0);
    run(0.3);
    EXPECT_EQ(state()["board"], boardOf({"00", "11"}));
}

TEST_F(Commands, SoundButtonTwiceLeavesTheFlagAndTheFileAsTheyWere) {
    click("SoundClick");
    EXPECT_FALSE(ClsData::G_SoundEffectFlag);
    EXPECT_EQ(settingsLine(), "1000004");
    const std::string file = engine::readWholeFile(game::settingsfile::path());
    click("SoundClick");
    EXPECT_TRUE(ClsData::G_SoundEffectFlag);
    EXPECT_EQ(settingsLine(), "1100004");
    EXPECT_EQ(text("SprSound"), "Button_Common_BGM");
}

TEST_F(Commands, SkinChoiceRecoloursTheBoardAndIsWrittenAtOnce) {
    click("SoundClick");
    click("SoundClick");  // the file now holds skin 4
    startStage(gamemode::kStageS, 0);
    click("ShowSkinSelect");
    click("ClickSkin03");
    EXPECT_EQ(ClsData::G_Skin, 3);
    EXPECT_FALSE(popupOpen("PanSkinSelect"));
    EXPECT_FALSE(ClsData::G_PopUpFlag1);
    const BeadMgr* board = BeadMgr::instance;
    const BaseBead* piece = board->BaseBeadList[static_cast<size_t>(board->cell(0, 0).idx)];
    EXPECT_EQ(piece->sprite()->spriteName, "C0");
    EXPECT_EQ(state()["board"], boardOf({"00", "11"})) << "colours and places unchanged";
    EXPECT_EQ(settingsLine(), "1100003");
    click("SoundClick");
    EXPECT_EQ(settingsLine(), "1000003");
}

TEST_F(Commands, AutomaticPlayWithoutAStageStopsAtOnce) {
    ClsData::G_CurrStage = -1;
    commands->AutoGameStart();
    EXPECT_FALSE(commands->AutoFlag);
    EXPECT_FALSE(ClsData::G_Autoflag);
    step();
    EXPECT_FALSE(commands->isRoutineRunning("IEAutoGameStart"));
}

TEST_F(Commands, AutomaticPlayReplaysTheStageWithoutPopupsUntilStopped) {
    startStage(gamemode::kStageS, 0);
    commands->AutoGameStart();
    EXPECT_TRUE(ClsData::G_Autoflag);
    run(1);
    EXPECT_TRUE(commands->isRoutineRunning("IEAutoGameStart"));
    EXPECT_FALSE(popupOpen("SprPlayEnd"));
    EXPECT_EQ(ClsData::G_ADStageCnt, 1) << "only the start by the stage button counted";
    click("toggleTest");
    step();
    click("AutoGameStop");
    EXPECT_FALSE(ClsData::G_Autoflag);
    EXPECT_FALSE(commands->AutoFlag);
    step();
    EXPECT_FALSE(commands->isRoutineRunning("IEAutoGameStart"));
}

TEST_F(Commands, RandomGamesDealAFreshBoardEveryQuarterSecond) {
    click("GamePlay3Click");
    run(0.4);
    click("toggleTest");
    step();
    click("GameRandomStartClick");
    EXPECT_TRUE(ClsData::G_Autoflag);
    const std::string first = state()["board"];
    run(0.3);
    const std::string second = state()["board"];
    run(0.25);
    EXPECT_NE(state()["board"], second);
    EXPECT_NE(second, first);
    const int counted = ClsData::G_ADStageCnt;
    run(1);
    EXPECT_EQ(ClsData::G_ADStageCnt, counted) << "automatic starts count no advert";
    click("AutoGameStop");
    run(0.3);
    EXPECT_FALSE(commands->isRoutineRunning("IERandomGameStart"));
    EXPECT_FALSE(ClsData::G_Autoflag);
}

// A second press of the automatic-play button while the run goes on changes nothing: one run
// plays at its own pace, so the game's random draws are those of a single run.
TEST_F(Commands, AutomaticPlayPressedTwiceRunsOnce) {
    const auto drawAfterHalfASecond = [this](int presses) {
        relaunch();
        commands = scene->root().getComponentInChildren<ClickMgr>();
        toMenu();
        startStage(gamemode::kStageS, 0);
        for (int i = 0; i < presses; ++i) commands->AutoGameStart();
        run(0.5);
        commands->AutoGameStop();
        return scene->random().range(0, 1 << 30);
    };
    const int once = drawAfterHalfASecond(1);
    EXPECT_EQ(drawAfterHalfASecond(2), once);
}

// A random board dealt over an endless game with points starts at 0, like the endless start:
// the points left behind go to the best.
TEST_F(Commands, RandomGameOverAnEndlessGameStartsAtZero) {
    click("GamePlay3Click");
    run(0.4);
    ASSERT_TRUE(pressAnyGroup());
    const std::int64_t left = ClsData::G_EndlessCurrScore;
    ASSERT_GT(left, 0);
    click("toggleTest");
    click("GameRandomStartClick");
    EXPECT_EQ(ClsData::G_EndlessCurrScore, 0);
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, left);
    EXPECT_EQ(state()["BeadTurnList"], 1);
    click("AutoGameStop");
}

// Off the endless game the random-game tool deals nothing: under a stage a random board would be
// recorded as the stage, under the menu it would be a board nobody sees. The run ends at once.
TEST_F(Commands, RandomGamesOffTheEndlessGameStopAtOnce) {
    struct Case {
        const char* screen;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"a stage", [this] { startStage(gamemode::kStageS, 0); }},
        {"the menu after an endless game",
         [this] {
             click("GamePlay3Click");
             run(0.4);
             back(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        c.reach();
        const std::string before = state()["board"];
        const int mode = ClsData::G_GameMode;
        const int starts = static_cast<int>(state()["BeadTurnList"]);
        commands->GameRandomStartClick();
        run(0.5);
        EXPECT_FALSE(commands->isRoutineRunning("IERandomGameStart"));
        EXPECT_FALSE(ClsData::G_Autoflag);
        EXPECT_FALSE(commands->AutoFlag);
        EXPECT_EQ(ClsData::G_GameMode, mode);
        EXPECT_EQ(state()["board"], before);
        EXPECT_EQ(state()["BeadTurnList"], starts);
        click("GameMenuClick");
    }
}

TEST_F(Commands, RecordDumpsWriteOneTenDigitLinePerRecord) {
    BeadListData::G_StageListS[0].score = 12;
    BeadListData::G_StageListB[1999].score = 1234567890;
    commands->GameTest();
    const auto s = engine::splitLines(engine::readWholeFile(dataFolder() + "/BeadScoreRead.icfg"));
    const auto b = engine::splitLines(engine::readWholeFile(dataFolder() + "/BeadCountRead.icfg"));
    ASSERT_EQ(s.size(), 4800u);
    ASSERT_EQ(b.size(), 2000u);
    EXPECT_EQ(s[0], "0000000012");
    EXPECT_EQ(s[4799], "0000000000");
    EXPECT_EQ(b[1999], "1234567890");
}

TEST_F(Commands, CloudSaveAnswerClosesTheQuestionAndStartsTheSave) {
    commands->ShowDataSave();
    ASSERT_TRUE(popupOpen("SprDataSave"));
    click("DataCloudSaveOK");
    EXPECT_FALSE(popupOpen("SprDataSave"));
    run(2);
    EXPECT_FALSE(ClsData::G_PopUpFlag2) << "the save has ended";
    EXPECT_FALSE(popupOpen("SprCloudSaveLoading"));
}

}  // namespace
