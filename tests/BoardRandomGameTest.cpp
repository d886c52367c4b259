// A random board played to the end through the runner's `bead COL ROW` command, the way a
// script plays it, with the printed state checked against the pure rules.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "app/GameState.h"
#include "app/ScriptCommands.h"
#include "engine/Widgets.h"
#include "engine/ScriptRunner.h"
#include "rules/BoardRules.h"
#include "tests/BoardFixture.h"

namespace {

using rules::BoardRules;
using rules::groupScore;

class BoardScriptGame : public boardtest::BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        runner = std::make_unique<engine::ScriptRunner>(*scene, boardtest::kFrame, out);
        runner->setStateProvider([this] { return app::gameState(*scene); });
        app::addGameCommands(*runner, *scene);
    }
    void TearDown() override {
        runner.reset();
        BoardFixture::TearDown();
    }

    void line(const std::string& text) { ASSERT_EQ(runner->runLine(text), "") << text; }

    nlohmann::json state() {
        out.str("");
        runner->runLine("state");
        return nlohmann::json::parse(out.str());
    }

    // A cell of a random legal move of the printed board.
    static std::pair<int, int> someMove(std::mt19937& rng, const BoardRules& rules) {
        BoardRules::MoveList moves;
        const int count = rules.listMoves(moves);
        const BoardRules::Move& move = moves[rng() % static_cast<unsigned>(count)];
        std::vector<std::pair<int, int>> cells;
        move.forEachCell([&](int col, int row) { cells.emplace_back(col, row); });
        return cells[rng() % cells.size()];
    }

    std::ostringstream out;
    std::unique_ptr<engine::ScriptRunner> runner;
};

TEST_F(BoardScriptGame, RandomBoardPressedToTheEndAgreesWithThePureRules) {
    std::mt19937 rng(4242);
    ClsData::G_GameMode = gamemode::kStageS;
    board->InitializeBlock(false);
    line("wait 0.3");
    board->PlayGameStartRandom();
    nlohmann::json s = state();
    auto rules = BoardRules::fromDigits(s["board"].get<std::string>());
    ASSERT_TRUE(rules);
    int score = 0, beads = 0, moves = 0;
    while (rules->hasMove()) {
        const auto [col, row] = someMove(rng, *rules);
        const int removed = rules->press(col, row);
        line("bead " + std::to_string(col) + " " + std::to_string(row));
        line("wait 0.25");
        score += groupScore(removed);
        beads += removed;
        ++moves;
        s = state();
        ASSERT_EQ(s["board"], rules->toDigits()) << "move " << moves;
        ASSERT_EQ(s["G_CurrScore"], score);
        ASSERT_EQ(s["G_CurrBeadClearCount"], beads);
        ASSERT_EQ(s["matchcount"], removed);
    }
    EXPECT_EQ(s["BeadTurnList"], moves + 1);
    EXPECT_EQ(s["BeadLogData"], moves);  // a random start writes no first line
    EXPECT_FALSE(board->AllFindMatchBead());
}

TEST_F(BoardScriptGame, EndlessGameRefillsOnlyEmptiedColumnsAndScoresEveryMove) {
    std::mt19937 rng(77);
    startEndless();
    nlohmann::json s = state();
    long long score = 0;
    for (int moves = 1; moves <= 40; ++moves) {
        auto before = BoardRules::fromDigits(s["board"].get<std::string>());
        if (!before->hasMove()) break;
        const auto [col, row] = someMove(rng, *before);
        const int removed = before->press(col, row);
        line("bead " + std::to_string(col) + " " + std::to_string(row));
        line("wait 0.35");
        score += groupScore(removed);
        s = state();
        ASSERT_EQ(s["endlessScore"], score);
        ASSERT_EQ(s["G_CurrScore"], 0);
        // The move's record is the pure rules' result; the board adds beads only in columns
        // the move left completely empty, from the bottom up.
        std::string recorded;
        for (int v : board->BeadTurnList.back().turncoloridx) recorded += static_cast<char>('0' + v);
        ASSERT_EQ(recorded, before->toDigits()) << "move " << moves;
        const std::string now = s["board"].get<std::string>();
        for (int c = 0; c < 10; ++c) {
            const std::string was = boardtest::columnOf(recorded, c), is = boardtest::columnOf(now, c);
            if (was != "9999999999") {
                ASSERT_EQ(is, was) << "column " << c;
                continue;
            }
            const size_t filled = is.find('9') == std::string::npos ? 10 : is.find('9');
            ASSERT_EQ(is.substr(0, filled).find_first_not_of("0123"), std::string::npos) << is;
            ASSERT_EQ(is.substr(filled), std::string(10 - filled, '9')) << is;
        }
        expectPiecesAtRest();
    }
    EXPECT_GT(score, 0);
    EXPECT_EQ(s["endlessFile"], true);
    EXPECT_EQ(s["endlessBest"], 0);
}

TEST_F(BoardScriptGame, BeadCommandNamesWhatStopsThePress) {
    startStage(boardtest::columns({"00", "1"}));
    struct Case {
        const char* command;
        const char* error;
    };
    for (const Case c : {Case{"bead 1", "usage: bead COL ROW"}, Case{"bead a 0", "usage: bead COL ROW"},
                         Case{"bead 0 5", "cell (0, 5) is empty"}, Case{"bead 10 0", "outside the board"}}) {
        EXPECT_NE(runner->runLine(c.command).find(c.error), std::string::npos) << c.command;
    }
    // A pop-up over the board takes the press.
    engine::SceneObject& cover = scene->canvas().createChild("PopupDim");
    auto* dim = cover.addComponent<engine::Sprite>("Dim");
    dim->size = {720, 1280};
    dim->raycastTarget = true;
    EXPECT_NE(runner->runLine("bead 0 0").find("covered by 'PopupDim'"), std::string::npos);
    cover.setActive(false);
    line("bead 0 0");
    EXPECT_EQ(layout(), boardtest::columns({"1"}));
}

}  // namespace
