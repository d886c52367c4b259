// The game as a player meets it, through the whole scene: the logo, the start screen, the menu, a
// stage list, stages played to their end with each button of the end-of-play card, the endless
// game, and what survives a restart of the process.
#include <gtest/gtest.h>

#include <string>

#include "GameSceneFixture.h"
#include "app/DevPanel.h"
#include "app/InvariantWatch.h"
#include "app/PopUPMgr.h"
#include "engine/AtomicFile.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"

namespace {

using apptest::boardOf;

class GameFlow : public apptest::GameSceneFixture {
protected:
    int effectsShown() { return state()["celebrationEffects"].get<int>(); }
};

TEST_F(GameFlow, LogoGivesWayToTheBlinkingStartTextAfterTwoSeconds) {
    launch();
    EXPECT_TRUE(isShown("PanLogo"));
    EXPECT_TRUE(isShown("PanStart"));
    EXPECT_TRUE(isShown("PanMain"));
    EXPECT_FALSE(isShown("PanStarScore"));
    EXPECT_EQ(level(), menulevel::kLogo);
    run(1.9);
    EXPECT_TRUE(isShown("PanLogo"));
    EXPECT_FALSE(isShown("PanStartText"));
    run(0.15);
    EXPECT_FALSE(isShown("PanLogo"));
    EXPECT_TRUE(isShown("PanStartText"));
    EXPECT_EQ(level(), menulevel::kMenu);
    run(0.7);
    EXPECT_FALSE(isShown("PanStartText")) << "blinks";

    click("GameStartClick");
    EXPECT_FALSE(isShown("PanStart"));
    EXPECT_TRUE(isShown("PanMenu"));
    EXPECT_FALSE(isShown("PanList"));
    EXPECT_FALSE(isShown("PanPlay"));
    EXPECT_EQ(ClsData::G_TotStarS, 14400);
    EXPECT_EQ(ClsData::G_TotStarB, 6000);
    for (int i = 0; i < 4; ++i) {
        run(0.7);
        EXPECT_FALSE(isShown("PanStartText"));
    }
}

TEST_F(GameFlow, StageListOpensOnTheLatestOpenedStage) {
    launch();
    toMenu();
    click("GamePlay1Click");
    EXPECT_EQ(level(), menulevel::kListS);
    EXPECT_TRUE(isShown("PanList"));
    EXPECT_TRUE(isShown("PanStarScore"));
    EXPECT_FALSE(isShown("PanMenu"));
    EXPECT_EQ(ClsData::G_CurrPage, 1);
    click("GoToListRightClick10");
    EXPECT_EQ(ClsData::G_CurrPage, 11);
    click("GoToListEndClick");
    EXPECT_EQ(ClsData::G_CurrPage, 240);
    click("GoToListLockPageClick");
    EXPECT_EQ(ClsData::G_CurrPage, 1);
    click("ListMenuClick");
    EXPECT_EQ(level(), menulevel::kMenu);
    click("GamePlay2Click");
    EXPECT_EQ(level(), menulevel::kListB);
    EXPECT_EQ(ClsData::G_TotPage, 100);
}

TEST_F(GameFlow, StagePlayedToItsEndOffersRestartListAndNext) {
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    EXPECT_EQ(level(), menulevel::kPlayS);
    EXPECT_TRUE(isShown("PanPlay"));
    EXPECT_FALSE(isShown("PanList"));
    EXPECT_EQ(state()["board"], boardOf({"00", "11"}));

    bead(0, 0);
    EXPECT_EQ(text("LblScore"), "6");
    EXPECT_FALSE(popupOpen("SprPlayEnd"));
    bead(0, 0);  // the other pair has closed up to the left
    EXPECT_EQ(ClsData::G_CurrScore, 12);
    ASSERT_TRUE(popupOpen("SprPlayEnd"));
    EXPECT_TRUE(ClsData::G_PopUpFlag1);
    EXPECT_EQ(text("SprPlayEndMessage"), "Stage Completed");
    EXPECT_TRUE(state()["SprPlayEndNext"].get<bool>());
    EXPECT_EQ(state()["SprPlayEndRestartX"], -125);
    EXPECT_EQ(state()["SprPlayEndListX"], 0);
    EXPECT_EQ(state()["SprPlayEndNextX"], 125);
    EXPECT_EQ(effectSounds().back(), "NewScore");
    EXPECT_EQ(ClsData::G_LockStageS, 1) << "the next stage opened";

    // Restart: the same stage again; the same result no longer counts as new.
    click("SprPlayEndRestart");
    EXPECT_FALSE(popupOpen("SprPlayEnd"));
    run(0.4);
    EXPECT_EQ(state()["board"], boardOf({"00", "11"}));
    EXPECT_EQ(ClsData::G_CurrScore, 0);
    EXPECT_EQ(ClsData::G_StageSore, 12);
    bead(0, 0);
    bead(0, 0);
    EXPECT_EQ(text("SprPlayEndMessage"), "Select the Following");
    EXPECT_TRUE(state()["SprPlayEndNext"].get<bool>());

    // Next: stage 2 starts at once, on the same level.
    click("GoToNextStageClick");
    EXPECT_FALSE(popupOpen("SprPlayEnd"));
    EXPECT_EQ(ClsData::G_CurrStage, 1);
    EXPECT_EQ(level(), menulevel::kPlayS);
    run(0.3);
    EXPECT_EQ(state()["board"], boardOf({"010", "010"}));
    bead(0, 0);  // bottom pair first: 6 + 6 + 6
    bead(0, 0);
    bead(0, 0);
    EXPECT_EQ(ClsData::G_CurrScore, 18);
    EXPECT_EQ(text("SprPlayEndMessage"), "Stage Completed");
    click("SprPlayEndRestart");
    run(0.4);
    bead(0, 1);  // middle pair first: the rest joins into four, 6 + 20
    bead(0, 0);
    EXPECT_EQ(ClsData::G_CurrScore, 26);
    EXPECT_EQ(text("SprPlayEndMessage"), "Stage New Score");

    // List: back to the page, which shows the new stars.
    click("SprPlayEndList");
    EXPECT_EQ(level(), menulevel::kListS);
    EXPECT_EQ(ClsData::G_CurrStage, -1);
    EXPECT_TRUE(isShown("PanList"));
    EXPECT_FALSE(isShown("PanPlay"));
    EXPECT_FALSE(popupOpen("SprPlayEnd"));
    EXPECT_EQ(state()["stageButtons"][1]["stars"], 2);
}

TEST_F(GameFlow, ClearingAStageTheFirstTimeCelebratesThreeTimesOnePointOneSecondsApart) {
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    bead(0, 0);
    ASSERT_EQ(pressBeadInCell(*scene, 0, 0), "");
    int frames = 0;
    while (!popupOpen("SprPlayEnd") && frames++ < 120) step();
    ASSERT_EQ(text("SprPlayEndMessage"), "Stage Completed");
    EXPECT_EQ(effectsShown(), 1) << "the first at once";
    run(1.05);
    EXPECT_EQ(effectsShown(), 1);
    run(0.1);
    EXPECT_EQ(effectsShown(), 2) << "the second 1.1 s after the first";
    run(1.1);
    EXPECT_EQ(effectsShown(), 2) << "the third 1.1 s later, the first gone";
    run(1.6);
    EXPECT_EQ(effectsShown(), 0) << "every copy removes itself";
}

TEST_F(GameFlow, FailedStageOffersOnlyRestartAndList) {
    writeStages({{0, boardOf({"00", "11"}), 500, 600, 700}}, apptest::defaultStagesB());
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    bead(0, 0);
    bead(0, 0);
    EXPECT_EQ(text("SprPlayEndMessage"), "Stage Failed");
    EXPECT_FALSE(state()["SprPlayEndNext"].get<bool>());
    EXPECT_EQ(state()["SprPlayEndRestartX"], -80);
    EXPECT_EQ(state()["SprPlayEndListX"], 80);
    EXPECT_FALSE(state()["stageButtons"][1]["open"].get<bool>());
    EXPECT_EQ(effectSounds(), (std::vector<std::string>{"Zorbel", "Zorbel"})) << "no new-score sound";
}

TEST_F(GameFlow, BubbleStageIsJudgedOnTheBeadsCleared) {
    launch();
    toMenu();
    startStage(gamemode::kStageB, 0);
    EXPECT_EQ(level(), menulevel::kPlayB);
    bead(0, 0);
    EXPECT_EQ(text("LblScore"), "2");
    EXPECT_EQ(text("SprPlayEndMessage"), "Stage Completed");
    click("SprPlayEndList");
    EXPECT_EQ(level(), menulevel::kListB);
}

TEST_F(GameFlow, EndlessBestSurvivesARestartOfTheProcess) {
    launch();
    toMenu();
    click("GamePlay3Click");
    run(0.4);
    EXPECT_EQ(level(), menulevel::kPlayEndless);
    EXPECT_TRUE(isShown("PanPlay"));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(pressAnyGroup());
    const std::int64_t score = ClsData::G_EndlessCurrScore;
    ASSERT_GT(score, 0);
    run(0.3);
    EXPECT_EQ(text("LblScore"), std::to_string(score));
    click("GameMenuClick");
    EXPECT_EQ(level(), menulevel::kMenu);

    relaunch();
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 0) << "read when the start button is pressed";
    toMenu();
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, score);
    click("GamePlay1Click");
    EXPECT_EQ(state()["SprMode3LblScore"], std::to_string(score));
}

TEST_F(GameFlow, EndlessGameLeftAtTheMenuRaisesTheBestAtTheNextStart) {
    launch();
    toMenu();
    click("GamePlay3Click");
    run(0.4);
    {
        const InvariantWatch::Suspension planted;  // a score no move made
        ClsData::G_EndlessHCurrScore = 1000;
        ClsData::G_EndlessCurrScore = 1200;
        click("GameMenuClick");
        click("GamePlay3Click");
        run(0.4);
    }
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 1200);
    EXPECT_EQ(ClsData::G_EndlessCurrScore, 0);
}

TEST_F(GameFlow, OptionsSurviveARestartOfTheProcess) {
    launch();
    toMenu();
    click("toggleBGM");
    EXPECT_FALSE(ClsData::G_SoundBgmFlag);
    EXPECT_FALSE(state()["musicPlaying"].get<bool>());
    click("toggleNoAD");
    click("dropLang");  // opens the list
    click("LangOption2");
    EXPECT_EQ(ClsData::G_LangSelect, 2);
    click("SoundClick");
    EXPECT_EQ(text("SprSound"), "Button_Common_BGM_NO");
    click("GamePlay3Click");
    run(0.4);
    click("ShowSkinSelect");
    EXPECT_TRUE(popupOpen("PanSkinSelect"));
    click("ClickSkin03");
    EXPECT_FALSE(popupOpen("PanSkinSelect"));
    EXPECT_EQ(ClsData::G_Skin, 3);

    relaunch();
    EXPECT_FALSE(ClsData::G_SoundBgmFlag);
    EXPECT_FALSE(ClsData::G_SoundEffectFlag);
    EXPECT_TRUE(ClsData::G_NOAdMode);
    EXPECT_EQ(ClsData::G_LangSelect, 2);
    EXPECT_EQ(ClsData::G_Skin, 3) << "the skin is written when chosen";
    EXPECT_FALSE(ClsData::G_FirstGame);
    EXPECT_EQ(text("SprSound"), "Button_Common_BGM_NO");
    EXPECT_FALSE(state()["musicPlaying"].get<bool>());
    toMenu();
    click("toggleBGM");
    EXPECT_TRUE(ClsData::G_SoundBgmFlag) << "the switch opened on the stored state";
    EXPECT_TRUE(state()["musicPlaying"].get<bool>());
}

TEST_F(GameFlow, EveryCommandHasAButtonNamedAfterIt) {
    launch();
    for (const char* name :
         {"GameStartClick",        "GameMenuClick",        "GamePlay1Click",       "GamePlay2Click",
          "GamePlay3Click",        "GameRestartClick",     "GoToNextStageClick",   "GoToListClick",
          "GameUndoStartClick",    "PopupDisabled",        "GoToListRightClick",   "GoToListLeftClick",
          "GoToListRightClick10",  "GoToListLeftClick10",  "GoToListEndClick",     "GoToListFirstClick",
          "GoToListLockPageClick", "SoundClick",           "ShowSkinSelect",       "ClickSkin00",
          "ClickSkin01",           "ClickSkin02",          "ClickSkin03",          "ClickSkin04",
          "ClickSkin05",           "ClickSkin06",          "MenuLeftHide",         "LoadLeaderBoard",
          "ShowDataSave",          "ShowDataLoad",         "DataCloudSaveOK",      "DataCloudSaveCancel",
          "DataCloudLoadOK",       "DataCloudLoadCancel",  "DataCloudFail",        "AppVersionUp01OK",
          "AppVersionUp02OK",      "AppVersionUp02Cancel", "GameQuitOK",           "GameQuitCancel",
          "AutoGameStart",         "AutoGameStop",         "GameRandomStartClick", "GameTest"}) {
        const engine::SceneObject* object = scene->find(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_NE(object->getComponent<engine::Button>(), nullptr) << name;
    }
}

TEST_F(GameFlow, BuildThatPostsNothingShowsItsBanner) {
    ClsData::WriteLeaderBoardFlag = false;
    launch();
    EXPECT_TRUE(isShown("PanTest"));
    EXPECT_EQ(text("Lbltest"), "LeaderBoard NO Write");
    ClsData::WriteLeaderBoardFlag = true;
    relaunch();
    EXPECT_FALSE(isShown("PanTest"));
}

TEST_F(GameFlow, DeveloperPanelIsShownWhileTestModeIsOnInADevelopersGameOnly) {
    launch();
    toMenu();
    auto* tools = scene->root().getComponentInChildren<DevPanel>();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->Allowed, DevPanel::kDeveloperBuild);
    tools->Allowed = false;  // a player's game
    click("toggleTest");
    EXPECT_TRUE(ClsData::G_TestMode);
    step();
    EXPECT_FALSE(isShown("PanDev")) << "the player's test mode adds no developer buttons";
    tools->Allowed = true;  // --developer
    step();
    EXPECT_TRUE(isShown("PanDev"));
    click("GameTest");
    EXPECT_EQ(engine::splitLines(engine::readWholeFile(dataFolder() + "/BeadScoreRead.icfg")).size(), 4800u);
    EXPECT_EQ(engine::splitLines(engine::readWholeFile(dataFolder() + "/BeadCountRead.icfg")).size(), 2000u);
    click("toggleTest");
    step();
    EXPECT_FALSE(isShown("PanDev"));
}

}  // namespace
