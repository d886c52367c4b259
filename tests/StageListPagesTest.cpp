// The stage list: the grid of buttons, page arithmetic and every move, the jump to the page of the
// latest opened stage, what a button shows, and the click that starts a stage 0.2 s later.
#include <gtest/gtest.h>

#include "StagesFixture.h"
#include "game/BeadMgr.h"
#include "game/BeadTemplate.h"

namespace {

class StageListPages : public stagestest::StagesFixture {
protected:
    void SetUp() override {
        StagesFixture::SetUp();
        buildScene();
    }
    // The set choice: page counts, then the page of the latest opened stage.
    void chooseSet(int mode) {
        ClsData::G_GameMode = mode;
        mgr->PageSetting(-1);
        mgr->BaseListSetLockPage();
    }
    // Stage numbers (index + 1) of the first and last button of the page shown.
    std::pair<int, int> shownRange() const {
        return {button(0)._stageidx() + 1,
                button(static_cast<int>(mgr->BaseStageScriptList.size()) - 1)._stageidx() + 1};
    }
};

TEST_F(StageListPages, ButtonsAreBuiltOnceInGridOrder) {
    ASSERT_EQ(mgr->BaseStageScriptList.size(), 20u);
    struct Case {
        int j;
        const char* name;
        float x, y;
    };
    const Case cases[] = {{0, "List000000", -220, 450},  // top-left
                          {3, "List030300", 230, 450},   // top-right
                          {4, "List040001", -220, 280},  // first of the second row
                          {5, "List050101", -70, 280},
                          {19, "List190304", 230, -230}};
    for (const Case& c : cases) {
        const engine::SceneObject& o = button(c.j).object();
        EXPECT_EQ(o.name(), c.name);
        EXPECT_EQ(o.parent(), &mgr->object());
        EXPECT_FLOAT_EQ(o.localPosition().x, c.x) << c.name;
        EXPECT_FLOAT_EQ(o.localPosition().y, c.y) << c.name;
    }
}

TEST_F(StageListPages, PageCountsComeFromTheTables) {
    ClsData::G_GameMode = gamemode::kStageS;
    mgr->PageSetting(-1);
    EXPECT_EQ(ClsData::G_CurrPage, 1);
    EXPECT_EQ(ClsData::G_TotPage, 240);
    EXPECT_EQ(ClsData::G_TotStage, 4799);
    ClsData::G_GameMode = gamemode::kStageB;
    mgr->PageSetting(4);
    EXPECT_EQ(ClsData::G_CurrPage, 4);
    EXPECT_EQ(ClsData::G_TotPage, 100);
    EXPECT_EQ(ClsData::G_TotStage, 1999);
    mgr->PageSettingFromStage(45);
    EXPECT_EQ(ClsData::G_CurrPage, 3);
    mgr->PageSettingFromStage(1999);
    EXPECT_EQ(ClsData::G_CurrPage, 100);
}

TEST_F(StageListPages, EveryMoveLandsOnItsPage) {
    using M = BeadListMgr;
    struct Case {
        int from, move, landed, first;
    };
    const Case cases[] = {
        {7, M::kMoveForward10, 17, 321},
        {235, M::kMoveForward10, 240, 4781},
        {240, M::kMoveForward10, 240, 4781},
        {240, M::kMoveForward, 240, 4781},
        {231, M::kMoveForward10, 240, 4781},
        {239, M::kMoveForward, 240, 4781},
        {7, M::kMoveBack10, 1, 1},
        {15, M::kMoveBack10, 5, 81},
        {11, M::kMoveBack10, 1, 1},
        {1, M::kMoveBack10, 1, 1},
        {1, M::kMoveBack, 1, 1},
        {2, M::kMoveBack, 1, 1},
        {1, M::kMoveForward, 2, 21},
        {120, M::kMoveLast, 240, 4781},
        {120, M::kMoveFirst, 1, 1},
        {1, M::kMoveLast, 240, 4781},
        {240, M::kMoveFirst, 1, 1},
    };
    ClsData::G_GameMode = gamemode::kStageS;
    for (const Case& c : cases) {
        mgr->PageSetting(c.from);
        mgr->BaseListSet(ClsData::G_CurrPage, c.move);
        EXPECT_EQ(ClsData::G_CurrPage, c.landed) << "from " << c.from << " move " << c.move;
        EXPECT_EQ(shownRange(), std::make_pair(c.first, c.first + 19)) << "from " << c.from << " move " << c.move;
    }
}

TEST_F(StageListPages, RedrawShowsThePageGivenAndKeepsTheCurrentPage) {
    ClsData::G_GameMode = gamemode::kStageS;
    mgr->PageSetting(9);
    mgr->BaseListSet(5, BeadListMgr::kMoveRedraw);
    EXPECT_EQ(ClsData::G_CurrPage, 9);
    EXPECT_EQ(shownRange(), std::make_pair(81, 100));
    // A page outside the set is never shown.
    mgr->BaseListSet(0, BeadListMgr::kMoveRedraw);
    EXPECT_EQ(shownRange(), std::make_pair(1, 20));
    mgr->BaseListSet(500, BeadListMgr::kMoveRedraw);
    EXPECT_EQ(shownRange(), std::make_pair(4781, 4800));
    EXPECT_EQ(errorLog(), "");
}

TEST_F(StageListPages, ChoosingASetOpensThePageOfTheLatestOpenedStage) {
    struct Case {
        int mode, lockStage, page, first;
    };
    const Case cases[] = {{1, -1, 1, 1},        {1, 0, 1, 1},         {1, 45, 3, 41},  {1, 4800, 1, 1},
                          {1, 4799, 240, 4781}, {2, 1999, 100, 1981}, {2, 2000, 1, 1}, {2, 20, 2, 21}};
    for (const Case& c : cases) {
        (c.mode == gamemode::kStageS ? ClsData::G_LockStageS : ClsData::G_LockStageB) = c.lockStage;
        chooseSet(c.mode);
        EXPECT_EQ(ClsData::G_CurrPage, c.page) << c.lockStage;
        EXPECT_EQ(shownRange().first, c.first) << c.lockStage;
    }
}

TEST_F(StageListPages, ButtonsShowStarsFromTheBestAndTheLock) {
    struct Case {
        int best;
        bool open;
        const char* stars;
    };
    const Case cases[] = {{250, true, "StarOK,StarOK,StarNon"},  {0, true, "StarNon,StarNon,StarNon"},
                          {99, true, "StarNon,StarNon,StarNon"}, {100, true, "StarOK,StarNon,StarNon"},
                          {300, true, "StarOK,StarOK,StarOK"},   {250, false, "StarNon,StarNon,StarNon"}};
    ClsData::G_GameMode = gamemode::kStageS;
    for (int i = 0; i < 6; ++i) {
        BeadListData1& r = BeadListData::G_StageListS[static_cast<size_t>(i)];
        r.score = cases[i].best;
        r.lockflag = cases[i].open;
        r.starcnt = 0;  // the button does not look at the awarded stars
    }
    mgr->PageSetting(1);
    mgr->BaseListSet(1, BeadListMgr::kMoveRedraw);
    for (int i = 0; i < 6; ++i) {
        const BeadStage& b = button(i);
        EXPECT_EQ(starsOf(b), cases[i].stars) << i;
        EXPECT_EQ(b.SprLock->activeSelf(), !cases[i].open) << i;
        EXPECT_EQ(b.LblStage->text, std::to_string(i + 1));
        EXPECT_EQ(b.LblScore->text, std::to_string(cases[i].best));
        EXPECT_EQ(b.LblBeadCount->text, std::to_string(cases[i].best));
    }
    EXPECT_EQ(button(6).SprTile->spriteName, "StageButtonLocked");
    EXPECT_EQ(button(4).SprTile->spriteName, "StageButtonCurrent");  // open, with a locked stage after it
    EXPECT_EQ(button(0).SprTile->spriteName, "StageButton");
}

TEST_F(StageListPages, BButtonsShowTheBeadCount) {
    ClsData::G_LockStageB = 25;
    BeadListData::G_StageListB[25].lockflag = true;
    BeadListData::G_StageListB[25].beadclearcount = 25;
    BeadListData::G_StageListB[25].score = 9999;
    chooseSet(gamemode::kStageB);
    const BeadStage& b = button(25 - 20);
    EXPECT_EQ(b._stageidx(), 25);
    EXPECT_EQ(b._stagescore(), 25);
    EXPECT_EQ(b._stagebeadclearcount(), 25);
    EXPECT_FALSE(b.SprLock->activeSelf());
    EXPECT_EQ(starsOf(b), "StarOK,StarOK,StarNon");
}

TEST_F(StageListPages, AnOpenStageStartsTwoTenthsOfASecondAfterItsClick) {
    chooseSet(gamemode::kStageS);
    std::string error;
    ASSERT_TRUE(scene->clickObject("List000000", &error)) << error;
    EXPECT_EQ(ClsData::G_CurrStage, 0);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kLogo);
    step(11);  // 0.183 s
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kLogo);
    step(2);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kPlayS);
    EXPECT_EQ(info->LblStageInfo->text, "1");
}

TEST_F(StageListPages, ALockedStageClickDoesNothingWhileLocksApply) {
    chooseSet(gamemode::kStageS);
    ASSERT_FALSE(button(1)._lockflag());
    std::string error;
    ASSERT_TRUE(scene->clickObject("List010100", &error)) << error;
    step(30);
    EXPECT_EQ(ClsData::G_CurrStage, -1);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kLogo);

    ClsData::WriteLeaderBoardFlag = false;  // developer builds start any stage
    ASSERT_TRUE(scene->clickObject("List010100", &error)) << error;
    step(30);
    EXPECT_EQ(ClsData::G_CurrStage, 1);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kPlayS);
}

TEST_F(StageListPages, AStageWithoutBoardIsShownUnavailableAndCannotStart) {
    ClsData::WriteLeaderBoardFlag = false;
    BeadListData::G_StageListS[30].lockflag = true;  // stages 31 on have no definition in this fixture
    ClsData::G_LockStageS = 30;
    chooseSet(gamemode::kStageS);
    BeadStage& b = button(10);
    ASSERT_EQ(b._stageidx(), 30);
    EXPECT_FALSE(b.playable());
    EXPECT_EQ(starsOf(b), "StarNon,StarNon,StarNon");
    EXPECT_EQ(b.SprTile->spriteName, "StageButtonLocked");
    EXPECT_FALSE(b.object().getComponent<engine::Button>()->interactable);
    b.BeadStageClick();
    step(30);
    EXPECT_EQ(ClsData::G_CurrStage, -1);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kLogo);
}

TEST_F(StageListPages, AutoStageClickClicksTheButtonOfTheCurrentStage) {
    BeadListData::G_StageListS[3].lockflag = true;
    chooseSet(gamemode::kStageS);
    ClsData::G_CurrStage = 3;
    mgr->AutoStageClick();
    step(13);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kPlayS);
    EXPECT_EQ(info->LblStageInfo->text, "4");
    ClsData::G_MenuLevel = menulevel::kLogo;
    ClsData::G_CurrStage = 300;  // not on this page
    mgr->AutoStageClick();
    step(13);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kLogo);
}

TEST_F(StageListPages, AStageOutsideTheSetIsLoggedAndTheButtonKeepsItsStage) {
    chooseSet(gamemode::kStageS);
    button(2).SetDataBeadStage(4800);
    EXPECT_EQ(button(2)._stageidx(), 2);
    EXPECT_EQ(button(2).LblStage->text, "3");
    EXPECT_NE(errorLog().find("::BeadStage::SetDataBeadStage error="), std::string::npos);
}

// With the board in the scene the click lays out the stage's board when the play starts.
TEST_F(StageListPages, TheClickedStageIsLaidOutOnTheBoard) {
    TearDown();
    SetUp();
    auto defs = stagestest::stageRange(0, 0, 1);
    defs[0].board.clear();
    for (int k = 0; k < 100; ++k) defs[0].board += static_cast<char>('0' + (k * 7) % 5);
    writeDefinitions(defs, stagestest::stageRange(0, 0, 2));
    scene.reset();
    buildScene();
    BeadMgr& board = game::beadtemplate::addBoard(scene->canvas());
    step(2);
    ASSERT_TRUE(board.piecesCreated());
    chooseSet(gamemode::kStageS);
    button(0).BeadStageClick();
    step(13);
    EXPECT_EQ(board.layoutDigits(), defs[0].board);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kPlayS);
}

}  // namespace
