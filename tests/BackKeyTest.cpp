// The back key on every screen and with each kind of pop-up open, through the whole scene.
#include <gtest/gtest.h>

#include <functional>

#include "GameSceneFixture.h"
#include "app/PopUPMgr.h"
#include "game/ClsData.h"
#include "services/GameGoogleManager.h"

namespace {

class BackKey : public apptest::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        launch();
    }
    void openSideMenu() {
        click("MenuLeftHide");
        for (int i = 0; i < 2000 && state()["sideMenuSliding"].get<bool>(); ++i) step();
    }
    void finishStage() {
        bead(0, 0);
        bead(0, 0);
        ASSERT_TRUE(popupOpen("SprPlayEnd"));
    }
};

TEST_F(BackKey, DoesNothingDuringTheLogo) {
    back(3);
    EXPECT_EQ(level(), menulevel::kLogo);
    EXPECT_TRUE(isShown("PanLogo"));
    EXPECT_FALSE(popupOpen("SprGameQuit"));
}

TEST_F(BackKey, CountsDownOnTheStartScreenAndAsksToQuit) {
    run(2.05);
    back();
    EXPECT_EQ(level(), menulevel::kBackCountFirst);
    back();
    EXPECT_EQ(level(), menulevel::kBackCountSecond);
    back();
    EXPECT_EQ(level(), menulevel::kQuitQuestion);
    EXPECT_FALSE(popupOpen("SprGameQuit"));
    back();
    EXPECT_EQ(level(), menulevel::kQuitQuestion);
    EXPECT_TRUE(popupOpen("SprGameQuit"));
    EXPECT_TRUE(ClsData::G_PopUpFlag3);
}

TEST_F(BackKey, QuitQuestionClosesOnBackOrCancelAndTheMandatoryUpdateStaysOpen) {
    toMenu();
    backPresses(4);
    ASSERT_TRUE(popupOpen("SprGameQuit"));
    back();
    EXPECT_FALSE(popupOpen("SprGameQuit")) << "Back closes the question rather than asking again";
    EXPECT_FALSE(ClsData::G_PopUpFlag3);
    EXPECT_EQ(level(), menulevel::kMenu);

    backPresses(4);
    ASSERT_TRUE(popupOpen("SprGameQuit"));
    click("GameQuitCancel");
    EXPECT_FALSE(popupOpen("SprGameQuit"));
    EXPECT_FALSE(ClsData::G_PopUpFlag3);
    EXPECT_EQ(level(), menulevel::kMenu);
    back();
    EXPECT_FALSE(popupOpen("SprGameQuit")) << "the count-down starts over";
    EXPECT_EQ(level(), menulevel::kBackCountFirst);
    backPresses(3);
    ASSERT_TRUE(popupOpen("SprGameQuit"));
    EXPECT_FALSE(scene->platform().quitRequested());
    click("GameQuitOK");
    EXPECT_TRUE(scene->platform().quitRequested());
}

TEST_F(BackKey, LeavesTheMandatoryUpdateOpenSinceItsOnlyAnswerIsUpdate) {
    toMenu();
    PopUPMgr::instance->SetVersionUP01Select(true);
    backPresses(3);
    EXPECT_TRUE(popupOpen("SprVersionUP1"));
    EXPECT_EQ(level(), menulevel::kMenu);
}

TEST_F(BackKey, LeavesEachListAndTheEndlessGameForTheMenu) {
    toMenu();
    click("GamePlay1Click");
    back();
    EXPECT_EQ(level(), menulevel::kMenu);
    EXPECT_TRUE(isShown("PanMenu"));
    EXPECT_FALSE(isShown("PanList"));
    EXPECT_FALSE(isShown("PanStarScore"));
    click("GamePlay2Click");
    back();
    EXPECT_EQ(level(), menulevel::kMenu);
    click("GamePlay3Click");
    run(0.4);
    ASSERT_EQ(level(), menulevel::kPlayEndless);
    back();
    EXPECT_EQ(level(), menulevel::kMenu);
    EXPECT_EQ(ClsData::G_GameMode, gamemode::kMenu);
    EXPECT_FALSE(isShown("PanPlay"));
    EXPECT_TRUE(isShown("PanMenu"));
}

// One step per press, however the key is held: an ordinary press lasts 3 to 6 frames, a long one
// many more, and a back end with key repeat reports the key down again every frame.
TEST_F(BackKey, StepsOncePerPressHoweverLongTheKeyIsHeld) {
    struct Case {
        const char* name;
        std::function<void()> open;
        int heldFrames;
        bool repeating;
        int level;
        const char* shown;
    };
    const Case cases[] = {
        {"a stage, an ordinary press", [this] { startStage(gamemode::kStageS, 0); }, 6, false, menulevel::kListS,
         "PanList"},
        {"a stage, held half a second", [this] { startStage(gamemode::kStageS, 0); }, 30, false, menulevel::kListS,
         "PanList"},
        {"a list, an ordinary press", [this] { click("GamePlay1Click"); }, 6, false, menulevel::kMenu, "PanMenu"},
        {"the menu, a repeating key", [] {}, 40, true, menulevel::kBackCountFirst, "PanMenu"},
        {"the endless game, a repeating key", [this] { click("GamePlay3Click"), run(0.4); }, 40, true, menulevel::kMenu,
         "PanMenu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        toMenu();
        c.open();
        for (int i = 0; i < c.heldFrames; ++i) {
            if (i == 0 || c.repeating) scene->input().setBackKeyHeld(true);
            step();
        }
        scene->input().setBackKeyHeld(false);
        step();
        EXPECT_EQ(level(), c.level);
        EXPECT_TRUE(isShown(c.shown));
        EXPECT_FALSE(popupOpen("SprGameQuit"));
    }
}

// A press that goes down and up between two frames (a fast tap, a slow machine) is still a press.
TEST_F(BackKey, APressWithinOneFrameSteps) {
    toMenu();
    startStage(gamemode::kStageS, 0);
    scene->input().setBackKeyHeld(true);
    scene->input().setBackKeyHeld(false);
    step();
    EXPECT_EQ(level(), menulevel::kListS);
}

TEST_F(BackKey, LeavesAStageForItsListThenTheListForTheMenu) {
    toMenu();
    startStage(gamemode::kStageS, 0);
    ASSERT_EQ(level(), menulevel::kPlayS);
    back();
    EXPECT_EQ(level(), menulevel::kListS);
    EXPECT_TRUE(isShown("PanList"));
    EXPECT_FALSE(isShown("PanPlay"));
    EXPECT_EQ(ClsData::G_CurrStage, -1);
    back();
    EXPECT_EQ(level(), menulevel::kMenu);
    startStage(gamemode::kStageB, 0);
    ASSERT_EQ(level(), menulevel::kPlayB);
    back();
    EXPECT_EQ(level(), menulevel::kListB);
}

TEST_F(BackKey, ClosesTheEndOfPlayCardAndLeavesTheBoard) {
    toMenu();
    startStage(gamemode::kStageS, 0);
    finishStage();
    const std::string board = state()["board"];
    back();
    EXPECT_FALSE(popupOpen("SprPlayEnd"));
    EXPECT_FALSE(ClsData::G_PopUpFlag1);
    EXPECT_EQ(level(), menulevel::kPlayS);
    EXPECT_EQ(state()["board"], board);
    back();
    EXPECT_EQ(level(), menulevel::kListS);
}

TEST_F(BackKey, ClosesTheSkinChoiceAndTheCloudLoadQuestion) {
    toMenu();
    startStage(gamemode::kStageS, 0);
    click("ShowSkinSelect");
    ASSERT_TRUE(popupOpen("PanSkinSelect"));
    back();
    EXPECT_FALSE(popupOpen("PanSkinSelect"));
    EXPECT_EQ(level(), menulevel::kPlayS);

    openSideMenu();
    click("ShowDataLoad");
    ASSERT_TRUE(popupOpen("SprDataLoad"));
    EXPECT_TRUE(ClsData::G_PopUpFlag1);
    back();
    EXPECT_FALSE(popupOpen("SprDataLoad"));
    EXPECT_EQ(level(), menulevel::kPlayS);
}

// The cloud-save question closes on the back key and leaves the screen behind it as it was.
TEST_F(BackKey, ClosesTheCloudSaveQuestionAndNothingBehindIt) {
    toMenu();
    openSideMenu();
    click("ShowDataSave");
    ASSERT_TRUE(popupOpen("SprDataSave"));
    back();
    EXPECT_FALSE(popupOpen("SprDataSave"));
    EXPECT_EQ(level(), menulevel::kMenu) << "the menu behind it did not count down";
    backPresses(4);
    EXPECT_TRUE(popupOpen("SprGameQuit"));
    EXPECT_FALSE(popupOpen("SprDataSave")) << "the quit question opens alone";
    back();

    startStage(gamemode::kStageS, 0);
    click("ShowDataSave");
    ASSERT_TRUE(popupOpen("SprDataSave"));
    back();
    EXPECT_FALSE(popupOpen("SprDataSave"));
    EXPECT_EQ(level(), menulevel::kPlayS) << "the stage behind it stays";
    EXPECT_TRUE(isShown("PanPlay"));
}

// A question asked in the moment between the endless button and its start would stay open over
// the game that starts under it (the quit question over play, a cloud load over a fresh board):
// while a start is on its way no question opens, and the game starts alone.
TEST_F(BackKey, NoQuestionOpensWhileAGameIsStarting) {
    struct Ask {
        const char* name;
        const char* popup;
        std::function<void()> ask;
    };
    const Ask table[] = {
        {"the quit question by the back key", "SprGameQuit", [this] { back(); }},
        {"the cloud-save question", "SprDataSave", [this] { click("ShowDataSave"); }},
        {"the cloud-load question", "SprDataLoad", [this] { click("ShowDataLoad"); }},
        {"the skin choice", "PanSkinSelect", [this] { click("ShowSkinSelect"); }},
        // The account screen's flows answer with a pop-up of their own a few frames later.
        {"the copy chooser", "SprCopyChooser", [] { GameGoogleManager::instance->ChooseCopyStart(); }},
        {"a cloud load's message", "SprCloudLoadMsg", [] { GameGoogleManager::instance->LoadFromCloudStart(); }},
    };
    for (const Ask& a : table) {
        SCOPED_TRACE(a.name);
        relaunch();
        toMenu();
        openSideMenu();
        backPresses(3);
        ASSERT_EQ(level(), menulevel::kQuitQuestion);
        click("GamePlay3Click");
        a.ask();
        run(0.5);
        EXPECT_EQ(level(), menulevel::kPlayEndless);
        EXPECT_TRUE(isShown("PanPlay"));
        EXPECT_FALSE(popupOpen(a.popup));
        EXPECT_FALSE(ClsData::G_PopUpFlag1 || ClsData::G_PopUpFlag3);
    }
}

TEST_F(BackKey, IsIgnoredWhileACloudOperationRuns) {
    toMenu();
    startStage(gamemode::kStageS, 0);
    PopUPMgr::instance->SetSprCloudLoadLoadingStart(true);
    backPresses(3);
    EXPECT_EQ(level(), menulevel::kPlayS);
    EXPECT_TRUE(popupOpen("SprCloudLoadLoading"));
    PopUPMgr::instance->SetSprCloudLoadLoadingStart(false);
    back();
    EXPECT_EQ(level(), menulevel::kListS);
}

TEST_F(BackKey, ClosesAVersionOfferAndACloudMessage) {
    toMenu();
    PopUPMgr::instance->SetVersionUP02Select(true);
    back();
    EXPECT_FALSE(popupOpen("SprVersionUP2"));
    EXPECT_EQ(level(), menulevel::kMenu);
    PopUPMgr::instance->SetSprCloudSaveMsgStart(true);
    back();
    EXPECT_FALSE(popupOpen("SprCloudSaveMsg"));
    EXPECT_EQ(level(), menulevel::kMenu);
    back();
    EXPECT_EQ(level(), menulevel::kBackCountFirst);
}

// After a question is answered, the next press of the back key acts at once: no flag of the
// closed question is left to swallow it.
TEST_F(BackKey, ActsAtOnceAfterAQuestionIsAnswered) {
    toMenu();
    PopUPMgr::instance->SetSprCloudLoadMsgStart(true);
    click("SprCloudLoadMsgOK");
    EXPECT_FALSE(popupOpen("SprCloudLoadMsg"));
    back();
    EXPECT_EQ(level(), menulevel::kBackCountFirst);

    startStage(gamemode::kStageS, 0);
    openSideMenu();
    click("ShowDataSave");
    click("DataCloudSaveCancel");
    ASSERT_FALSE(popupOpen("SprDataSave"));
    back();
    EXPECT_EQ(level(), menulevel::kListS);
}

}  // namespace

// The leaderboard screen sits over the menu: the back key closes it and leaves the menu where it
// was, so that the next press counts down as on the menu.
TEST_F(BackKey, ClosesTheLeaderboardScreenAndKeepsTheMenu) {
    toMenu();
    click("LoadLeaderBoard");
    run(0.5);
    ASSERT_TRUE(state()["leaderboardShown"].get<bool>());
    back();
    EXPECT_FALSE(state()["leaderboardShown"].get<bool>());
    EXPECT_EQ(level(), menulevel::kMenu);
    back();
    EXPECT_EQ(level(), menulevel::kBackCountFirst);
}
