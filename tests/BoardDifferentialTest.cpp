// Random games played through the scene board (headless, frame by frame, with its glides
// running) and through the pure rules must agree after every move: layout, score, bead count
// and group size.
#include <gtest/gtest.h>

#include <random>

#include "rules/BoardRules.h"
#include "tests/BoardFixture.h"

namespace {

using rules::BoardRules;
using rules::groupScore;

// A stage layout of `colours` colours; some boards have gaps, even under beads, as stage
// layouts may.
std::string randomLayout(std::mt19937& rng, int colours, bool gaps) {
    std::string digits(100, '0');
    for (char& d : digits) {
        const bool empty = gaps && rng() % 7 == 0;
        d = empty ? '9' : static_cast<char>('0' + rng() % static_cast<unsigned>(colours));
    }
    return digits;
}

// A random cell of a random legal move, or now and then a bead without a partner.
std::pair<int, int> chooseCell(std::mt19937& rng, const BoardRules& rules) {
    if (rng() % 6 == 0) {
        for (int tries = 0; tries < 20; ++tries) {
            const int col = static_cast<int>(rng() % 10), row = static_cast<int>(rng() % 10);
            if (rules.colourAt(col, row) != rules::kEmptyCell && rules.groupSize(col, row) == 1) return {col, row};
        }
    }
    BoardRules::MoveList moves;
    const int count = rules.listMoves(moves);
    const BoardRules::Move& move = moves[rng() % static_cast<unsigned>(count)];
    std::vector<std::pair<int, int>> cells;
    move.forEachCell([&](int col, int row) { cells.emplace_back(col, row); });
    return cells[rng() % cells.size()];
}

// The floating scores and pop effects are left out (the removal tests cover them).
class BoardDifferential : public boardtest::BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        withoutScoreAndPopEffects();
    }

    // Frames before the next press: often none or a few (glides superseded halfway), sometimes
    // enough for every glide and resize to end.
    void framesBetweenMoves(std::mt19937& rng) {
        const unsigned pick = rng() % 10;
        const unsigned frames = pick < 4 ? 0 : pick < 8 ? 1 + rng() % 3 : 13 + rng() % 8;
        for (unsigned f = 0; f < frames; ++f) scene->step(boardtest::kFrame);
    }
};

TEST_F(BoardDifferential, ThousandRandomGamesAgreeWithThePureRulesAfterEveryMove) {
    std::mt19937 rng(20240601);
    int moves = 0;
    for (int game = 0; game < 1000; ++game) {
        const std::string digits = randomLayout(rng, 3 + game % 4, game % 5 == 0);
        // Every tenth game waits for the reset glides as the stage button does; the others
        // start at once, as the next-stage command does.
        if (game % 10 == 0) {
            startStage(digits);
        } else {
            board->InitializeBlock(false);
            BeadListData::G_StageListS[0].beaddata = digits;
            board->PlayGameStartStage(0);
        }
        ASSERT_EQ(layout(), digits) << "game " << game;
        auto rules = BoardRules::fromDigits(digits);
        int score = 0, beads = 0;
        while (rules->hasMove()) {
            const auto [col, row] = chooseCell(rng, *rules);
            const int expected = rules->press(col, row);
            pressRelease(col, row);
            score += groupScore(expected);
            beads += expected;
            ++moves;
            ASSERT_EQ(board->matchcount, std::max(expected, 1)) << "game " << game << " cell " << col << "," << row;
            ASSERT_EQ(layout(), rules->toDigits()) << "game " << game << " cell " << col << "," << row;
            ASSERT_EQ(ClsData::G_CurrScore, score) << "game " << game;
            ASSERT_EQ(ClsData::G_CurrBeadClearCount, beads) << "game " << game;
            ASSERT_EQ(board->BeadTurnList.back().turncoloridx, board->currentLayout());
            ASSERT_EQ(100 - static_cast<int>(std::count(digits.begin(), digits.end(), '9')) - beads,
                      rules->beadCount());
            framesBetweenMoves(rng);
        }
        ASSERT_FALSE(board->AllFindMatchBead()) << "game " << game;
        run(0.35);
        expectPiecesAtRest();
        if (HasFailure()) FAIL() << "game " << game;
    }
    EXPECT_GT(moves, 10000);
}

}  // namespace
