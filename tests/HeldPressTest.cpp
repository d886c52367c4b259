// A press held the way a player's mouse or finger holds it: it belongs to the board it was made
// on, so a reset under it (a start, an undo, a way off the board and back) leaves its release
// nothing to do; and one press is open at a time, so a second one cannot join its group.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "app/InvariantWatch.h"
#include "engine/Controls.h"
#include "engine/SceneObject.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"

namespace {

class HeldPress : public apptest::GameSceneFixture {
public:
    // For the tables' steps.
    using GameSceneFixture::back;
    using GameSceneFixture::bead;
    using GameSceneFixture::click;
    using GameSceneFixture::run;
    using GameSceneFixture::scene;
    using GameSceneFixture::startStage;
    using GameSceneFixture::step;

    void SetUp() override {
        GameSceneFixture::SetUp();
        InvariantWatch::setHandler([this](const InvariantWatch::Violations& found) {
            for (const auto& v : found) violations.push_back(v.text());
        });
        launch();
        ClsData::WriteLeaderBoardFlag = false;  // every stage may be started
        toMenu();
    }
    void TearDown() override {
        InvariantWatch::setHandler(nullptr);
        GameSceneFixture::TearDown();
    }

    // The canvas point of the piece standing in a cell.
    engine::Vec2 pieceAt(int col, int row) const {
        const BeadMgr& board = *BeadMgr::instance;
        return board.BaseBeadList[static_cast<size_t>(board.cell(col, row).idx)]->object().canvasPosition();
    }
    // The pointer goes down on the piece of a cell and stays down.
    engine::Vec2 hold(int col, int row) {
        const engine::Vec2 at = pieceAt(col, row);
        scene->pointerDown(at);
        step();
        return at;
    }
    // Holds the first bead (by cell index) that has a neighbour of its colour.
    engine::Vec2 holdAGroup() {
        const BeadMgr& board = *BeadMgr::instance;
        for (int col = 0; col < board.cols; ++col)
            for (int row = 0; row < board.rows; ++row)
                if (board.AllFindMatchBeadAuto(col, row)) return hold(col, row);
        ADD_FAILURE() << "no group on the board";
        return {};
    }
    void letGo(engine::Vec2 at) {
        scene->pointerUp(at);
        run(1.0);
    }
    void key(const char* name) {
        scene->keyStroke(*engine::parseKeyStroke(name));
        step();
    }
    void endless() {
        click("GamePlay3Click");
        run(0.5);
    }
    void playGroups(int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(pressAnyGroup());
    }

    // What a release could wrongly change.
    struct Record {
        size_t turns;
        int score;
        long long endlessScore;
        int beads;
        std::string board;
        bool operator==(const Record&) const = default;
        friend void PrintTo(const Record& r, std::ostream* os) {
            *os << r.turns << " undo records, score " << r.score << ", endless " << r.endlessScore << ", " << r.beads
                << " beads, board " << r.board;
        }
    };
    Record record() const {
        return {BeadMgr::instance->BeadTurnList.size(), ClsData::G_CurrScore, ClsData::G_EndlessCurrScore,
                ClsData::G_CurrBeadClearCount, BeadMgr::instance->layoutDigits()};
    }

    std::vector<std::string> violations;
};

// ---- A reset under the press

struct ResetCase {
    const char* name;
    std::function<void(HeldPress&)> play;   // a game with moves made, its last a group
    std::function<void(HeldPress&)> reset;  // resets the board (the new board settles after it)
    // The press lands in the wait before the new start rather than on a group before the reset.
    bool pressInTheWait = false;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class PressAcrossReset : public HeldPress, public testing::WithParamInterface<ResetCase> {};

TEST_P(PressAcrossReset, ItsReleaseRecordsNoMoveAndTheNextUndoTakesNothingAway) {
    const ResetCase& c = GetParam();
    c.play(*this);
    engine::Vec2 at{};
    if (c.pressInTheWait) {
        c.reset(*this);
        at = hold(0, 0);
    } else {
        at = holdAGroup();
        c.reset(*this);
    }
    run(0.5);
    ASSERT_TRUE(scene->pointerHeld()) << "the press reached a piece";
    ASSERT_TRUE(BeadMgr::instance->acceptsPlayerInput()) << "the new board is in play";
    const Record reset = record();
    letGo(at);
    EXPECT_EQ(record(), reset) << "the release of a press made on the board before changed the board after";
    if (reset.turns > 1) {
        click("GameUndoStartClick");
        EXPECT_EQ(BeadMgr::instance->BeadTurnList.size(), reset.turns - 1);
    }
    EXPECT_TRUE(violations.empty()) << violations.front();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PressAcrossReset,
    testing::Values(
        // The minimal script of the fault: the press lands in the wait before the start and is
        // held past it; the group search of the last move is what the release would remove.
        ResetCase{"RestartStartFiresUnderAPressMadeInItsWait", [](HeldPress& t) { t.endless(), t.playGroups(3); },
                  [](HeldPress& t) { t.click("GameRestartClick"); }, true},
        ResetCase{"RestartKeyUnderAHighlightedGroup", [](HeldPress& t) { t.startStage(gamemode::kStageS, 0); },
                  [](HeldPress& t) { t.key("R"); }},
        ResetCase{"UndoKey", [](HeldPress& t) { t.startStage(gamemode::kStageS, 0), t.bead(0, 0); },
                  [](HeldPress& t) { t.key("U"); }},
        ResetCase{"CtrlZ",
                  [](HeldPress& t) { t.startStage(gamemode::kStageS, 1), t.bead(0, 0); },  // stage 2: 18 points left
                  [](HeldPress& t) { t.key("ctrl+z"); }},
        ResetCase{"BackAndEndlessAgain", [](HeldPress& t) { t.endless(), t.playGroups(2); },
                  [](HeldPress& t) { t.back(), t.endless(); }},
        ResetCase{"ListKeyAndAStageButton", [](HeldPress& t) { t.startStage(gamemode::kStageS, 1); },
                  [](HeldPress& t) { t.key("L"), t.click("List000000"); }}),
    [](const testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

// ---- One press at a time

struct SecondPressCase {
    const char* name;
    // Presses the bead of cell (1, 0) while the press on (0, 0) is held.
    std::function<void(HeldPress&)> secondPress;
};

void PrintTo(const SecondPressCase& c, std::ostream* os) { *os << c.name; }

class SecondPress : public HeldPress, public testing::WithParamInterface<SecondPressCase> {};

// Stage 1 of S: a pair of colour 0 in column 0 and a pair of colour 1 in column 1.
TEST_P(SecondPress, JoinsNothingAndTheReleaseRemovesTheFirstGroupAlone) {
    startStage(gamemode::kStageS, 0);
    const engine::Vec2 first = hold(0, 0);
    GetParam().secondPress(*this);
    EXPECT_EQ(BeadMgr::instance->cell(1, 0).state, BeadPosData::MATCH) << "the second group is not highlighted";
    letGo(first);
    EXPECT_EQ(ClsData::G_CurrScore, 6);
    EXPECT_EQ(ClsData::G_CurrBeadClearCount, 2);
    ASSERT_EQ(BeadMgr::instance->BeadTurnList.size(), 2u);
    EXPECT_EQ(BeadMgr::instance->BeadTurnList.back().score, 6);
    EXPECT_EQ(BeadMgr::instance->layoutDigits(), apptest::boardOf({"11"}));
    EXPECT_FALSE(scene->pointerHeld());
    EXPECT_TRUE(violations.empty()) << violations.front();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SecondPress,
    testing::Values(SecondPressCase{"SecondPointerPress",
                                    [](HeldPress& t) {
                                        t.scene->pointerDown(t.pieceAt(1, 0));
                                        t.step();
                                    }},
                    // The scripts' click presses a widget directly, past the pointer.
                    SecondPressCase{
                        "ClickOnAnotherBead",
                        [](HeldPress& t) {
                            const BeadMgr& board = *BeadMgr::instance;
                            t.click(board.BaseBeadList[static_cast<size_t>(board.cell(1, 0).idx)]->object().name());
                        }}),
    [](const testing::TestParamInfo<SecondPressCase>& info) { return std::string(info.param.name); });

}  // namespace
