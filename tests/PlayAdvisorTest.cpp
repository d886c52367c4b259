// The solver's advice to a player: every hint is a group that can be pressed, and a player who
// follows the hints from the start of a stage reaches at least its three-star target.
#include "rules/BoardRules.h"
#include "rules/PlayAdvisor.h"
#include "tools/stagegen/StageFileReader.h"

#include "engine/AtomicFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rules::BoardRules;
using rules::PlayAdvisor;
using rules::SolveGoal;

// One int per cell in the board's own index order, empty cells included, which is the form
// lineFrom takes its position in.
std::vector<int> cellsOf(const BoardRules& board) {
    std::vector<int> cells(BoardRules::kCells);
    for (int i = 0; i < BoardRules::kCells; ++i) cells[static_cast<size_t>(i)] = board.colourAtIndex(i);
    return cells;
}

// Totals of one play-through. everyHintLegal starts true and is cleared by the first hint that is
// missing or removes nothing.
struct Followed {
    int score = 0, beads = 0;
    bool everyHintLegal = true;
};

// Plays a stage from its start by the hints alone.
Followed followHints(const std::string& digits, SolveGoal goal) {
    auto board = BoardRules::fromDigits(digits);
    Followed out;
    if (!board) return out;
    PlayAdvisor advisor(goal);
    // Each pass either removes two beads or more or breaks out, so the loop must end.
    while (board->hasMove()) {
        // The advice is asked for again on the current board after each press, and only the first
        // move of the line is played. A hint is therefore judged on the very board the player
        // would see.
        const auto& line = advisor.lineFrom(cellsOf(*board));
        if (line.empty()) {
            out.everyHintLegal = false;
            break;
        }
        const int removed = board->press(line.front().col, line.front().row);
        // A press that is no move removes 0 beads; a legal group has at least two.
        if (removed < 2) {
            out.everyHintLegal = false;
            break;
        }
        out.score += rules::groupScore(removed);
        out.beads += removed;
    }
    return out;
}

struct StageCase {
    const char* file;
    int idx;
};

class HintsFollowed : public testing::TestWithParam<StageCase> {};

TEST_P(HintsFollowed, ReachTheThreeStarTargetWithALegalGroupEachTime) {
    const StageCase c = GetParam();
    const auto stages =
        stagegen::parseStageFile(engine::readWholeFile(std::string(LUMEN_SOURCE_DIR) + "/assets/" + c.file));
    // Stops the test here, since indexing past the end of the parsed stages would be undefined.
    ASSERT_LT(c.idx, static_cast<int>(stages.size()));
    const stagegen::StageEntry& stage = stages[static_cast<size_t>(c.idx)];
    // The advisor must pursue the same measure the stage is judged by: beads cleared for saveKind
    // 2, score otherwise.
    const SolveGoal goal = stage.saveKind == 2 ? SolveGoal::Beads : SolveGoal::Score;
    const Followed played = followHints(stage.beadData, goal);
    EXPECT_TRUE(played.everyHintLegal);
    EXPECT_GE(goal == SolveGoal::Beads ? played.beads : played.score, stage.saveValue3) << c.file << " stage " << c.idx;
}

// The indexes count from 0 within each file. The cases take the opening stages of both files and a
// few from much further in.
INSTANTIATE_TEST_SUITE_P(ShippedStages, HintsFollowed,
                         testing::Values(StageCase{"BeadListData_S.xml", 0}, StageCase{"BeadListData_S.xml", 1},
                                         StageCase{"BeadListData_S.xml", 2}, StageCase{"BeadListData_S.xml", 3},
                                         StageCase{"BeadListData_S.xml", 4}, StageCase{"BeadListData_S.xml", 5},
                                         StageCase{"BeadListData_B.xml", 0}, StageCase{"BeadListData_B.xml", 1},
                                         StageCase{"BeadListData_S.xml", 1000}, StageCase{"BeadListData_S.xml", 2400},
                                         StageCase{"BeadListData_B.xml", 800}, StageCase{"BeadListData_B.xml", 1500}));

}  // namespace
