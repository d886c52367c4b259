// The board: pieces and grid, the press and its group search, release with removal and scoring,
// the fall and the close to the left, starts, skins and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/Widgets.h"
#include "rules/BoardRules.h"
#include "tests/BoardFixture.h"

namespace {

using boardtest::columnOf;
using boardtest::columns;
using rules::BoardRules;

// No two neighbours share a colour: colours 1 and 2 alternate.
std::string checkerboard() {
    std::string digits(100, '0');
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r) digits[static_cast<size_t>(c * 10 + r)] = static_cast<char>('1' + (c + r) % 2);
    return digits;
}

std::string withCell(std::string digits, int col, int row, char colour) {
    digits.replace(static_cast<size_t>(col * 10 + row), 1, 1, colour);
    return digits;
}

std::string afterRules(const std::string& digits, int col, int row) {
    auto rules = BoardRules::fromDigits(digits);
    rules->press(col, row);
    return rules->toDigits();
}

int countObjectsNamed(engine::SceneObject& parent, const std::string& name) {
    int n = 0;
    for (const auto& child : parent.children())
        if (child->name() == name && !child->destroyPending()) ++n;
    return n;
}

// ---- Pieces and grid -----------------------------------------------------------------------

class BeadMgrGrid : public boardtest::BoardFixture {};

TEST_F(BeadMgrGrid, CreatesOnePieceForEachCellNamedAndPlacedByItsCell) {
    ASSERT_TRUE(board->piecesCreated());
    ASSERT_EQ(board->BaseBeadList.size(), 100u);
    EXPECT_EQ(scene->find("Bead070007"), &board->BaseBeadList[7]->object());
    EXPECT_EQ(scene->find("Bead990909"), &board->BaseBeadList[99]->object());
    EXPECT_EQ(scene->find("Bead120102"), &board->BaseBeadList[12]->object());
    EXPECT_EQ(board->BaseBeadList[7]->object().localPosition().xy(), (engine::Vec2{-345, -303 + 77 * 7}));
    EXPECT_EQ(board->BaseBeadList[99]->object().localPosition().xy(), (engine::Vec2{-345 + 77 * 9, -303 + 77 * 9}));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(board->BeadPosList[static_cast<size_t>(i)].idx, i);
        EXPECT_EQ(board->BeadPosList[static_cast<size_t>(i)].state, BeadPosData::IDLE);
    }
    EXPECT_EQ(board->BeadPerScore[0], 3);
    EXPECT_EQ(board->BeadPerScore[1], 3);
    EXPECT_EQ(board->BeadPerScore[2], 3);
    EXPECT_EQ(board->BeadPerScore[10], 11);
    EXPECT_EQ(board->BeadPerScore[100], 101);
}

TEST_F(BeadMgrGrid, InitializeBlockSendsEveryPieceHomeAndZeroesTheScores) {
    startStage(withCell(withCell(checkerboard(), 4, 0, '5'), 4, 1, '5'));
    pressRelease(4, 0);
    run(0.5);
    ASSERT_EQ(ClsData::G_CurrScore, 6);
    board->InitializeBlock(false);
    run(0.35);
    EXPECT_EQ(ClsData::G_CurrScore, 0);
    EXPECT_EQ(ClsData::G_CurrBeadClearCount, 0);
    for (int col = 0; col < 10; ++col) {
        for (int row = 0; row < 10; ++row) {
            const int i = col * 10 + row;
            EXPECT_EQ(board->cell(col, row).idx, i);
            EXPECT_EQ(board->cell(col, row).state, BeadPosData::IDLE);
            EXPECT_EQ(board->BaseBeadList[static_cast<size_t>(i)]->object().localPosition().xy(),
                      board->homePosition(col, row));
            EXPECT_EQ(board->BaseBeadList[static_cast<size_t>(i)]->object().localScale().xy(), (engine::Vec2{1, 1}));
        }
    }
}

// ---- Press and group search ----------------------------------------------------------------

class BeadMgrPress : public boardtest::BoardFixture {};

TEST_F(BeadMgrPress, LoneBeadShrinksUntilTheReleaseAndLeavesNoTrace) {
    startStage(checkerboard());
    BaseBead& bead = beadIn(3, 4);
    bead.HandlePress(true);
    EXPECT_EQ(board->matchcount, 1);
    EXPECT_EQ(ClsData::G_BeadPerScore, 3);
    EXPECT_EQ(board->cell(3, 4).state, BeadPosData::SELECT);
    for (auto [c, r] : {std::pair{3, 5}, {3, 3}, {2, 4}, {4, 4}}) {
        EXPECT_EQ(board->cell(c, r).state, BeadPosData::MATCH);
        EXPECT_FALSE(board->cell(c, r).matchflag);
    }
    run(0.35);
    EXPECT_EQ(bead.object().localScale().xy(), BaseBead::selectedbeadScale);

    bead.HandlePress(false);
    run(0.35);
    EXPECT_EQ(bead.object().localScale().xy(), BaseBead::beadScale);
    EXPECT_EQ(ClsData::G_CurrScore, 0);
    EXPECT_EQ(board->BeadLogData.size(), 1u);
    EXPECT_EQ(board->BeadTurnList.size(), 1u);
    for (const BeadPosData& c : board->BeadPosList) {
        EXPECT_EQ(c.state, BeadPosData::IDLE);
        EXPECT_FALSE(c.matchflag);
    }
}

TEST_F(BeadMgrPress, RingAroundAnotherColourIsFoundWholeAndTheEnclosedBeadOnlyExamined) {
    std::string digits = checkerboard();
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r) digits = withCell(digits, c, r, c == 2 && r == 2 ? '4' : '0');
    startStage(digits);
    beadIn(1, 1).HandlePress(true);
    EXPECT_EQ(board->matchcount, 8);
    EXPECT_EQ(ClsData::G_BeadPerScore, 9);
    EXPECT_EQ(board->cell(1, 1).state, BeadPosData::SELECT);
    EXPECT_FALSE(board->cell(1, 1).matchflag);
    EXPECT_EQ(board->cell(2, 2).state, BeadPosData::MATCH);
    EXPECT_FALSE(board->cell(2, 2).matchflag);
    int flagged = 0;
    for (const BeadPosData& c : board->BeadPosList) flagged += c.matchflag ? 1 : 0;
    EXPECT_EQ(flagged, 7);
    for (auto [c, r] : {std::pair{0, 1}, {4, 2}, {2, 0}, {2, 4}})
        EXPECT_EQ(board->cell(c, r).state, BeadPosData::MATCH);
    EXPECT_EQ(board->cell(8, 8).state, BeadPosData::IDLE);

    beadIn(1, 1).HandlePress(false);
    EXPECT_EQ(ClsData::G_CurrScore, 72);
    EXPECT_EQ(layout(), afterRules(digits, 1, 1));
}

TEST_F(BeadMgrPress, CornerAndEdgeBeadsDoNotLookOutsideTheGrid) {
    // The top-right corner and the whole right column in one colour.
    std::string digits = checkerboard();
    for (int r = 0; r < 10; ++r) digits = withCell(digits, 9, r, '7');
    startStage(digits);
    beadIn(9, 9).HandlePress(true);
    EXPECT_EQ(board->matchcount, 10);
    beadIn(9, 9).HandlePress(false);
    EXPECT_EQ(columnOf(layout(), 9), "9999999999");
}

TEST_F(BeadMgrPress, PieceHiddenAsAnEmptyCellSelectsNothing) {
    startStage(columns({"00", "1"}));
    pressRelease(0, 0);  // leaves emptied cells behind, whose idx is -1
    const std::string before = layout();
    BaseBead& hidden = *board->BaseBeadList[2];  // cell (0, 2) started empty
    ASSERT_EQ(hidden.mData.idx, -1);
    hidden.HandlePress(true);
    EXPECT_EQ(board->matchcount, 0);
    hidden.HandlePress(false);
    EXPECT_EQ(layout(), before);
    for (const BeadPosData& c : board->BeadPosList) EXPECT_NE(c.state, BeadPosData::SELECT);
}

// ---- Release: removal and scoring ----------------------------------------------------------

class BeadMgrRemoval : public boardtest::BoardFixture {};

TEST_F(BeadMgrRemoval, PairScoresByModeAndMakesEffectsOnlyOutsideAutomaticRuns) {
    struct Case {
        int mode;
        bool autoflag;
        int score, endless, effects;
    };
    for (const Case c : {Case{gamemode::kStageS, false, 6, 0, 2}, Case{gamemode::kStageB, false, 6, 0, 2},
                         Case{gamemode::kEndless, false, 0, 6, 2}, Case{gamemode::kStageS, true, 6, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " auto " << c.autoflag);
        const std::string digits = withCell(withCell(checkerboard(), 0, 0, '5'), 0, 1, '5');
        startStage(digits, c.mode == gamemode::kStageB ? gamemode::kStageB : gamemode::kStageS);
        ClsData::G_GameMode = c.mode;
        ClsData::G_Autoflag = c.autoflag;
        ClsData::G_CurrScore = 0;
        ClsData::G_EndlessCurrScore = 0;
        ClsData::G_CurrBeadClearCount = 0;
        BaseBead& lower = beadIn(0, 0);
        tap(0, 1);
        EXPECT_EQ(ClsData::G_CurrScore, c.score);
        EXPECT_EQ(ClsData::G_EndlessCurrScore, c.endless);
        EXPECT_EQ(ClsData::G_CurrBeadClearCount, 2);
        ASSERT_EQ(board->BeadLogData.size(), 2u);
        EXPECT_EQ(board->BeadLogData[1], "Move(Selcol:0, Selrow:1)");
        ASSERT_EQ(board->BeadTurnList.size(), 2u);
        EXPECT_EQ(board->BeadTurnList[1].score, 6);
        EXPECT_EQ(board->BeadTurnList[1].beadcount, 2);
        EXPECT_EQ(board->BeadTurnList[1].turncoloridx, board->currentLayout());
        EXPECT_EQ(countObjectsNamed(board->object(), "Effect"), c.effects);
        EXPECT_EQ(countObjectsNamed(board->object(), "3"), c.effects);
        EXPECT_EQ(lower.object().localPosition().xy() == (engine::Vec2{1500, 1500}), !c.autoflag);

        run(boardtest::kFrame);
        if (c.effects > 0) {
            engine::SceneObject* label = board->object().find("3");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->find("lblscore")->getComponent<engine::Label>()->text, "3");
            const float y0 = label->worldPosition().y;
            run(1.0);
            EXPECT_NEAR(label->worldPosition().y - y0, 0.2f, 0.01f);  // 0.2 world units a second
        }
        run(1.2);
        EXPECT_EQ(countObjectsNamed(board->object(), "Effect"), 0);
        EXPECT_EQ(countObjectsNamed(board->object(), "3"), 0);
        EXPECT_EQ(lower.mState, BaseBead::MATCH_END);
        ClsData::G_Autoflag = false;
    }
}

TEST_F(BeadMgrRemoval, PressAndReleaseWithinTheResizeEndAtNothingInMatchEnd) {
    startStage(withCell(withCell(checkerboard(), 5, 5, '6'), 6, 5, '6'));
    BaseBead& pressed = beadIn(5, 5);
    BaseBead& partner = beadIn(6, 5);
    pressed.HandlePress(true);
    run(0.1);
    pressed.HandlePress(false);
    run(0.15);
    EXPECT_LT(pressed.object().localScale().x, 0.8f);
    run(0.2);
    for (BaseBead* bead : {&pressed, &partner}) {
        EXPECT_EQ(bead->object().localScale().xy(), (engine::Vec2{0, 0}));
        EXPECT_EQ(bead->mState, BaseBead::MATCH_END);
    }
}

// ---- Fall and close to the left ------------------------------------------------------------

class BeadMgrGravity : public boardtest::BoardFixture {};

TEST_F(BeadMgrGravity, BeadsFallAndEmptyColumnsCloseToTheLeft) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        int col, row;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"bottom pair of a full column", {"0012345678"}, 0, 0, {"12345678"}},
        {"group in the middle of a column", {"1200034567"}, 0, 3, {"1234567"}},
        {"column 0 emptied", {"00", "12", "34", "5"}, 0, 1, {"12", "34", "5"}},
        {"columns 1 and 3 emptied together", {"5", "0", "01", "0", "6", "78"}, 2, 0, {"5", "1", "6", "78"}},
        {"last column emptied",
         {"1", "2", "3", "4", "5", "6", "7", "8", "1", "00"},
         9,
         1,
         {"1", "2", "3", "4", "5", "6", "7", "8", "1"}},
        {"row pair with beads above", {"102", "13", "4"}, 0, 0, {"02", "3", "4"}},
        {"lone bead changes nothing", {"01", "23"}, 0, 0, {"01", "23"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startStage(columns(c.before));
        pressRelease(c.col, c.row);
        EXPECT_EQ(layout(), columns(c.after));
        run(0.35);
        expectPiecesAtRest();
    }
}

TEST_F(BeadMgrGravity, StageGapsUnderBeadsStayUntilTheFirstRemovalClosesThemAll) {
    const std::string digits = columns({"1919", "99", "292", "33"});
    startStage(digits);
    EXPECT_EQ(layout(), digits);
    pressRelease(3, 0);
    EXPECT_EQ(layout(), columns({"11", "22"}));
    EXPECT_EQ(layout(), afterRules(digits, 3, 0));
}

// ---- Glides and resizes --------------------------------------------------------------------

class BaseBeadAnimation : public boardtest::BoardFixture {};

TEST_F(BaseBeadAnimation, NewerGlideDecidesThePositionAndTheEnd) {
    BaseBead& bead = *board->BaseBeadList[0];
    bead.object().setLocalPosition(0, 0);
    bead.mState = BaseBead::IDLE;
    bead.Move(200, 0);
    EXPECT_EQ(bead.mState, BaseBead::MOVE);
    run(0.1);
    EXPECT_NEAR(bead._LocalPosition().x, 100, 1.0);
    const engine::Vec2 halfway = bead._LocalPosition();
    bead.Move(0, 300);
    EXPECT_EQ(bead._LocalPosition(), halfway);  // the new glide starts where the piece is
    run(0.11);                                  // past the end of the first glide
    EXPECT_NE(bead._LocalPosition(), (engine::Vec2{200, 0}));
    EXPECT_LT(bead._LocalPosition().x, halfway.x);
    run(0.1);
    EXPECT_EQ(bead._LocalPosition(), (engine::Vec2{0, 300}));
    EXPECT_EQ(bead.mState, BaseBead::IDLE);
}

TEST_F(BaseBeadAnimation, ResetGlideEndsEmptyAndPlainGlideKeepsMatchEnd) {
    BaseBead& bead = *board->BaseBeadList[0];
    bead.mState = BaseBead::MATCH_END;
    bead.Move(10, 10);
    run(0.25);
    EXPECT_EQ(bead.mState, BaseBead::MATCH_END);
    bead.MoveReSet(0, 0);
    run(0.25);
    EXPECT_EQ(bead.mState, BaseBead::EMPTY);
}

// ---- Colours and skins ---------------------------------------------------------------------

class BaseBeadColour : public boardtest::BoardFixture {};

TEST_F(BaseBeadColour, SpriteAndTintFollowTheSkin) {
    BlockColor* table = BlockColor::GetInstance(scene.get());
    ASSERT_NE(table, nullptr);
    struct Case {
        int skin, colour;
        const char* sprite;
        int tintSlot, stored;
    };
    for (const Case c :
         {Case{0, 2, "White2", 2, 2}, Case{0, 8, "White", 8, 8}, Case{0, 9, "White", 9, -1}, Case{3, 5, "C5", 9, 5},
          Case{1, 0, "A0", 9, 0}, Case{6, 7, "F7", 9, 7}, Case{2, 8, "keep", 8, 8}, Case{4, 9, "keep", 9, -1}}) {
        SCOPED_TRACE(testing::Message() << "skin " << c.skin << " colour " << c.colour);
        ClsData::G_Skin = c.skin;
        BaseBead& bead = *board->BaseBeadList[0];
        bead.sprite()->spriteName = "keep";
        bead.SetDataColor(c.colour);
        EXPECT_EQ(bead.sprite()->spriteName, c.sprite);
        EXPECT_EQ(bead.sprite()->tint, table->GetColor(c.tintSlot));
        EXPECT_EQ(bead.ColorIdx(), c.stored);
    }
    EXPECT_EQ(table->GetColor(-1), table->GetColor(9));
    EXPECT_EQ(table->GetColor(9), (engine::Color{1, 1, 1, 1}));
}

TEST_F(BaseBeadColour, SpriteNamesBySkin) {
    for (auto [skin, colour, name] : {std::tuple{1, 0, "A0"}, {3, 5, "C5"}, {6, 7, "F7"}, {0, 3, "A0"}, {7, 3, "A0"}}) {
        ClsData::G_Skin = skin;
        EXPECT_EQ(BaseBead::GetBeadSprName(colour), name) << skin << "," << colour;
    }
}

TEST_F(BaseBeadColour, SkinChangeRecolorsPiecesInPlaceAndLeavesEmptyOnesAlone) {
    ClsData::G_Skin = 4;
    startStage(columns({"0123", "4567", "89"}));
    run(0.35);
    BaseBead& empty = *board->BaseBeadList[5];  // cell (0, 5) starts empty
    ASSERT_EQ(empty.ColorIdx(), -1);
    empty.sprite()->spriteName = "untouched";
    const std::string blackSprite = board->BaseBeadList[20]->sprite()->spriteName;
    const std::string before = layout();
    ClsData::G_Skin = 1;
    board->SkinApply();
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(board->BaseBeadList[2]->sprite()->spriteName, "A2");
    EXPECT_EQ(board->BaseBeadList[13]->sprite()->spriteName, "A7");
    EXPECT_EQ(board->BaseBeadList[20]->sprite()->spriteName, blackSprite);  // colour 8 is only tinted
    EXPECT_EQ(empty.sprite()->spriteName, "untouched");
    expectPiecesAtRest();
}

// ---- Starts --------------------------------------------------------------------------------

class BeadMgrStart : public boardtest::BoardFixture {};

TEST_F(BeadMgrStart, StageStartRecordsTheLayoutAsFirstLogLineAndStartRecord) {
    const std::string digits = checkerboard();
    startStage(digits);
    EXPECT_EQ(ClsData::G_CurrStage, 0);
    EXPECT_EQ(layout(), digits);
    EXPECT_EQ(board->BeadLogData, std::vector<std::string>{digits});
    ASSERT_EQ(board->BeadTurnList.size(), 1u);
    EXPECT_EQ(board->BeadTurnList[0].score, 0);
    EXPECT_EQ(board->BeadTurnList[0].beadcount, 0);
    EXPECT_EQ(board->BeadTurnList[0].turncoloridx, board->currentLayout());

    board->InitializeBlock(false);
    run(0.3);
    board->PlayGameStartRe();
    EXPECT_EQ(layout(), digits);
    EXPECT_EQ(board->BeadLogData, std::vector<std::string>{digits});
    EXPECT_EQ(board->BeadTurnList.size(), 1u);
}

TEST_F(BeadMgrStart, StageStartOutsideTheStageModesDoesNothing) {
    for (int mode : {gamemode::kMenu, gamemode::kEndless}) {
        ClsData::G_GameMode = mode;
        BeadListData::G_StageListS[0].beaddata = checkerboard();
        board->PlayGameStartStage(0);
        EXPECT_TRUE(board->BeadTurnList.empty());
        EXPECT_EQ(ClsData::G_CurrStage, -1);
    }
}

TEST_F(BeadMgrStart, RandomStartsUseFourColoursAndWriteNoLogLine) {
    std::set<std::string> seen;
    for (int i = 0; i < 2; ++i) {
        startEndless();
        const std::string digits = layout();
        EXPECT_EQ(digits.find_first_not_of("0123"), std::string::npos) << digits;
        EXPECT_TRUE(board->BeadLogData.empty());
        EXPECT_EQ(board->BeadTurnList.size(), 1u);
        seen.insert(digits);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(BeadMgrStart, LayoutThatDoesNotFitTheBoardIsRefusedWithOneErrorLine) {
    const std::string good = checkerboard();
    struct Case {
        const char* what;
        std::string digits;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"one short", good.substr(0, 99), "has 99 characters"},
        {"one too many", good + "1", "has 101 characters"},
        {"letter", withCell(good, 5, 0, 'x'), "character 50 is not a digit"},
        {"path", "../../../etc/passwd", "has 19 characters"},
        {"undefined", "", "has no layout"},
    };
    startStage(good);
    pressRelease(0, 0);  // a lone bead: nothing changes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string logBefore = errorLog();
        BeadListData::G_StageListS[0].beaddata = c.digits;
        ClsData::G_CurrStage = 7;
        board->PlayGameStartStage(0);
        EXPECT_EQ(layout(), good);
        EXPECT_EQ(ClsData::G_CurrStage, 7);
        EXPECT_EQ(board->BeadLogData, std::vector<std::string>{good});
        EXPECT_EQ(board->BeadTurnList.size(), 1u);
        const std::string added = errorLog().substr(logBefore.size());
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
        EXPECT_NE(added.find("::BeadMgr::PlayGameStartStage error="), std::string::npos) << added;
        EXPECT_NE(added.find(c.reason), std::string::npos) << added;
    }
    ClsData::G_GameMode = gamemode::kStageS;
    board->PlayGameStartStage(4800);
    EXPECT_NE(errorLog().find("no stage 4800 in the S set"), std::string::npos);
}

TEST_F(BeadMgrStart, StageSoreIsTheBestResultInTheMeasureOfTheStage) {
    BeadListData1& s = BeadListData::G_StageListS[0];
    s.savekind = 1;
    s.score = 321;
    s.beadclearcount = 45;
    BeadListData1& b = BeadListData::G_StageListB[0];
    b.savekind = 2;
    b.score = 99;
    b.beadclearcount = 67;
    ClsData::G_CurrStage = 0;
    ClsData::G_GameMode = gamemode::kStageS;
    board->SetG_StageSore();
    EXPECT_EQ(ClsData::G_StageSore, 321);
    ClsData::G_GameMode = gamemode::kStageB;
    board->SetG_StageSore();
    EXPECT_EQ(ClsData::G_StageSore, 67);
}

TEST_F(BeadMgrGravity, PieceRemovedWhileStillFallingIsParkedAndLeavesTheCellFree) {
    startStage(columns({"001", "1"}));
    pressRelease(0, 0);  // the 0s go; the 1 above glides down to (0, 0)
    run(0.05);
    BaseBead& falling = beadIn(0, 0);
    const engine::Vec2 home = board->homePosition(0, 0);
    ASSERT_GT(falling.object().localPosition().y, home.y + 1) << "still on its way down";
    pressRelease(0, 0);  // the pair of 1s, while that glide still runs
    run(0.35);
    EXPECT_FALSE(falling.object().localPosition().x == home.x && falling.object().localPosition().y == home.y)
        << "the removed piece does not land on the board";
    EXPECT_EQ(layout(), columns({}));
}

// ---- Undo ----------------------------------------------------------------------------------

class BeadMgrUndo : public boardtest::BoardFixture {};

TEST_F(BeadMgrUndo, UndoRightAfterTheStartDoesNothing) {
    startStage(checkerboard());
    board->UndoAllBlockColorSet();
    EXPECT_EQ(board->BeadLogData.size(), 1u);
    EXPECT_EQ(board->BeadTurnList.size(), 1u);
    EXPECT_EQ(layout(), checkerboard());
}

TEST_F(BeadMgrUndo, TwoRemovalsThenTwoUndosGiveBackTheStart) {
    const std::string digits =
        withCell(withCell(withCell(withCell(checkerboard(), 2, 0, '5'), 2, 1, '5'), 7, 3, '6'), 8, 3, '6');
    startStage(digits);
    pressRelease(2, 0);
    run(0.1);  // the second press comes while the first move's pieces still glide
    pressRelease(7, 3);
    ASSERT_EQ(board->BeadTurnList.size(), 3u);
    EXPECT_EQ(ClsData::G_CurrScore, 12);
    board->UndoAllBlockColorSet();
    board->UndoAllBlockColorSet();
    EXPECT_EQ(layout(), digits);
    EXPECT_EQ(ClsData::G_CurrScore, 0);
    EXPECT_EQ(ClsData::G_CurrBeadClearCount, 0);
    ASSERT_EQ(board->BeadLogData.size(), 5u);
    EXPECT_EQ(board->BeadLogData[3], "UnDo");
    EXPECT_EQ(board->BeadLogData[4], "UnDo");
    EXPECT_EQ(board->BeadTurnList.size(), 1u);
    run(0.35);
    expectPiecesAtRest();
    board->UndoAllBlockColorSet();  // the start record stays
    EXPECT_EQ(board->BeadTurnList.size(), 1u);
}

TEST_F(BeadMgrUndo, UndoOfAMoveThatEmptiedAColumnRestoresItAndTheShiftedColumns) {
    const std::string digits = columns({"12", "00", "34", "5"});
    startStage(digits);
    pressRelease(1, 0);
    ASSERT_EQ(layout(), columns({"12", "34", "5"}));
    run(0.35);
    board->UndoAllBlockColorSet();
    EXPECT_EQ(layout(), digits);
    run(0.35);
    expectPiecesAtRest();
    pressRelease(1, 1);  // the restored column plays again
    EXPECT_EQ(layout(), columns({"12", "34", "5"}));
}

// ---- Redo ----------------------------------------------------------------------------------

class BeadMgrRedo : public boardtest::BoardFixture {
protected:
    // Two moves on a board where the second group only forms after the first is gone.
    std::string twoMoveBoard() { return columns({"21", "33", "2", "44"}); }
    struct Snapshot {
        std::string layout;
        int score, beads;
        size_t turns;
    };
    Snapshot snapshot() {
        return {layout(), ClsData::G_CurrScore, ClsData::G_CurrBeadClearCount, board->BeadTurnList.size()};
    }
    void expectSame(const Snapshot& a, const Snapshot& b) {
        EXPECT_EQ(a.layout, b.layout);
        EXPECT_EQ(a.score, b.score);
        EXPECT_EQ(a.beads, b.beads);
        EXPECT_EQ(a.turns, b.turns);
    }
};

TEST_F(BeadMgrRedo, RedoAfterUndoRestoresEveryBoardAndScoreOnTheWay) {
    startStage(twoMoveBoard());
    const Snapshot start = snapshot();
    pressRelease(1, 0);  // the 3s: the 2s of columns 0 and 2 meet
    run(0.35);
    const Snapshot afterFirst = snapshot();
    pressRelease(0, 0);
    run(0.35);
    const Snapshot afterSecond = snapshot();
    ASSERT_GT(afterSecond.score, afterFirst.score);
    board->UndoAllBlockColorSet();
    board->UndoAllBlockColorSet();
    expectSame(snapshot(), start);
    EXPECT_TRUE(board->canRedo());
    board->RedoAllBlockColorSet();
    run(0.35);
    expectSame(snapshot(), afterFirst);
    board->RedoAllBlockColorSet();
    run(0.35);
    expectSame(snapshot(), afterSecond);
    EXPECT_FALSE(board->canRedo());
    board->RedoAllBlockColorSet();  // nothing left to redo
    expectSame(snapshot(), afterSecond);
    // The redone moves are moves of the game: logged as presses, and undone like any other.
    EXPECT_EQ(board->BeadLogData.back().rfind("Move(", 0), 0u);
    board->UndoAllBlockColorSet();
    expectSame(snapshot(), afterFirst);
}

TEST_F(BeadMgrRedo, ANewMoveEndsRedoingAndAStartForgetsIt) {
    startStage(twoMoveBoard());
    pressRelease(1, 0);
    run(0.35);
    board->UndoAllBlockColorSet();
    ASSERT_TRUE(board->canRedo());
    pressRelease(3, 0);  // another group
    run(0.35);
    EXPECT_FALSE(board->canRedo());
    const std::string after = layout();
    const int score = ClsData::G_CurrScore;
    board->RedoAllBlockColorSet();
    EXPECT_EQ(layout(), after);
    EXPECT_EQ(ClsData::G_CurrScore, score);

    board->UndoAllBlockColorSet();
    ASSERT_TRUE(board->canRedo());
    board->PlayGameStartStage(0);
    EXPECT_FALSE(board->canRedo());
}

TEST_F(BeadMgrStart, ResetKeepsTheGapsOfTheLastStartSoTheAutomaticRunReplaysIt) {
    const std::string digits = columns({"1991", "9", "11", "2", "29"});
    startStage(digits);
    pressRelease(0, 0);
    run(0.35);
    board->InitializeBlock(false);
    EXPECT_EQ(layout(), digits);
    run(0.35);
    board->PlayGameStartStage(0);
    EXPECT_EQ(layout(), digits);
}

// ---- End of play and the automatic player --------------------------------------------------

class BeadMgrAutoPlay : public boardtest::BoardFixture {};

TEST_F(BeadMgrAutoPlay, NoGroupLeftEvenWithSameColoursApart) {
    startStage(columns({"011", "202"}));
    EXPECT_TRUE(board->AllFindMatchBead());
    pressRelease(0, 1);
    EXPECT_EQ(layout(), columns({"0", "202"}));
    EXPECT_FALSE(board->AllFindMatchBead());
    EXPECT_FALSE(board->AllFindMatchBeadAuto(1, 0));
}

TEST_F(BeadMgrAutoPlay, DrawsRowThenColumnAndStopsWhenNoGroupIsLeft) {
    // One pair only: the first draw that lands on it removes it and ends the turn.
    const std::string digits = withCell(withCell(checkerboard(), 4, 6, '5'), 4, 7, '5');
    startStage(digits);
    engine::Random twin(777);
    scene->random().setSeed(777);
    int draws = 0;
    for (;;) {
        const int row = twin.range(0, 10);
        const int col = twin.range(0, 10);
        ++draws;
        if (col == 4 && (row == 6 || row == 7)) break;
    }
    board->AutoBeadClick();
    EXPECT_EQ(layout(), afterRules(digits, 4, 6));
    EXPECT_EQ(scene->random().range(0, 1000000), twin.range(0, 1000000)) << "after " << draws << " hits";

    // Nothing left: one draw of a row and a column, then the turn ends.
    engine::Random after(99);
    scene->random().setSeed(99);
    board->AutoBeadClick();
    after.range(0, 10);
    after.range(0, 10);
    EXPECT_EQ(scene->random().range(0, 1000000), after.range(0, 1000000));
}

TEST_F(BeadMgrAutoPlay, GivesUpAfterFiveHundredAndOneDraws) {
    // Under this seed, 501 draws of a row and a column all miss the one pair at (0, 0)-(0, 1).
    constexpr unsigned kMissingSeed = 39325;
    engine::Random twin(kMissingSeed);
    for (int i = 0; i < 501; ++i) {
        const int row = twin.range(0, 10);
        const int col = twin.range(0, 10);
        ASSERT_FALSE(col == 0 && row <= 1) << "draw " << i << " hits the pair";
    }
    startStage(columns({"55"}));
    scene->random().setSeed(kMissingSeed);
    board->AutoBeadClick();
    EXPECT_EQ(layout(), columns({"55"}));
    EXPECT_EQ(scene->random().range(0, 1000000), twin.range(0, 1000000));
}

}  // namespace
