// The threads of nested rollout policy adaptation: whole searches on a 15 x 15 classic board
// under a time limit (threads adapting one policy as their lines come in) and under an effort
// limit (batches merged in thread order).
#include "rules/ClassicSet.h"
#include "rules/PolicyAdaptation.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rules;

namespace {

// The line of a search replayed on the board: legal, played to the end, worth what the search
// says.
::testing::AssertionResult replaysToItsValue(const ClassicBoard& start, const SearchLine& line) {
    const SolveObjective<ClassicBoard> objective{SolveGoal::Classic};
    ClassicBoard board = start;
    int value = 0;
    for (const std::uint16_t at : line.moves) {
        const int removed = board.pressAt(static_cast<ClassicBoard::Position>(at));
        if (removed == 0) return ::testing::AssertionFailure() << "a move removes nothing";
        value += objective.moveValue(removed);
    }
    value += objective.endValue(board);
    if (board.hasMove()) return ::testing::AssertionFailure() << "moves are left at the end of the line";
    if (value != line.value)
        return ::testing::AssertionFailure() << "replayed " << value << ", reported " << line.value;
    return ::testing::AssertionSuccess();
}

// Under a time limit the threads share the iterations of level 2 (level 2 alone), or run them
// for searches of level 3 that open one after another (levels 3 and 4). The shortest limits end
// every search early, the level-2 searches still open among them: their lines must count.
TEST(PolicyAdaptationThreads, TimedSearchOnSharedPolicyGivesAWholeLine) {
    const ClassicBoard board = classicBoardSet(5, 1)[0];
    const SolveObjective<ClassicBoard> objective{SolveGoal::Classic};
    struct Case {
        int level;
        int threads;
        double seconds;
    };
    for (const Case& c : {Case{2, 4, 0.1}, Case{3, 4, 0.3}, Case{3, 6, 0.03}, Case{4, 3, 0.2}}) {
        SearchBudget budget(0, c.seconds);
        const SearchLine line = policyAdaptationSearch(board, objective, c.level, 100, 9, c.threads, budget);
        EXPECT_TRUE(replaysToItsValue(board, line)) << "level " << c.level << ", " << c.seconds << " s";
        EXPECT_GT(budget.used(), 0);
    }
}

TEST(PolicyAdaptationThreads, EffortSearchInBatchesIsTheSameEveryTime) {
    const ClassicBoard board = classicBoardSet(6, 1)[0];
    const SolveObjective<ClassicBoard> objective{SolveGoal::Classic};
    SearchBudget first(60'000, 0), second(60'000, 0);
    const SearchLine a = policyAdaptationSearch(board, objective, 2, 20, 3, 3, first);
    const SearchLine b = policyAdaptationSearch(board, objective, 2, 20, 3, 3, second);
    EXPECT_TRUE(replaysToItsValue(board, a));
    EXPECT_EQ(a.moves, b.moves);
    EXPECT_EQ(first.used(), second.used());
    EXPECT_GE(first.used(), 60'000);
}

}  // namespace
