#include "rules/ClassicSet.h"
#include "rules/RolloutPolicy.h"
#include "rules/SimplePlayers.h"
#include "rules/StageSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace rules;

namespace {

using Board15 = BasicBoardRules<15, 15, kRulesGravity>;

template <class Board>
Board randomBoard(std::uint64_t seed, int colours) {
    std::mt19937_64 random(seed);
    int cells[Board::kCells];
    for (int& cell : cells) cell = static_cast<int>(random() % static_cast<unsigned>(colours));
    Board board;
    board.setCells(cells);
    return board;
}

// A 10 x 10 board with beads only in its lower left `cols` x `rows` corner: small enough to
// search exhaustively.
BoardRules cornerBoard(std::uint64_t seed, int cols, int rows, int colours) {
    std::mt19937_64 random(seed);
    int cells[BoardRules::kCells];
    std::fill(std::begin(cells), std::end(cells), kEmptyCell);
    for (int col = 0; col < cols; ++col)
        for (int row = 0; row < rows; ++row)
            cells[BoardRules::cellIndex(col, row)] = static_cast<int>(random() % static_cast<unsigned>(colours));
    BoardRules board;
    board.setCells(cells);
    return board;
}

int exhaustiveBest(const BoardRules& board, SolveGoal goal) {
    const SolveObjective<BoardRules> objective{goal};
    BoardRules::MoveList moves;
    const int count = board.listMoves(moves);
    if (count == 0) return objective.endValue(board);
    int best = 0;
    for (int k = 0; k < count; ++k) {
        BoardRules child = board;
        child.play(moves[k]);
        best = std::max(best, objective.moveValue(moves[k].size) + exhaustiveBest(child, goal));
    }
    return best;
}

SolveOptions optionsFor(SolveGoal goal, SolveMethod method, std::int64_t effort, int threads = 1) {
    SolveOptions options;
    options.goal = goal;
    options.method = method;
    options.effort = effort;
    options.threads = threads;
    options.seed = 7;
    return options;
}

}  // namespace

TEST(StageSolverLines, ReportedFiguresAreThoseOfReplayingTheLine) {
    for (const SolveMethod method : {SolveMethod::Beam, SolveMethod::NestedMonteCarlo, SolveMethod::PolicyAdaptation}) {
        for (const SolveGoal goal : {SolveGoal::Score, SolveGoal::Beads}) {
            const BoardRules board = randomBoard<BoardRules>(11, 5);
            const SolveResult result = solveBoard(board, optionsFor(goal, method, 60'000));
            const LineReplay replay = replayLine(board, result.moves);
            EXPECT_TRUE(replay.legal);
            EXPECT_TRUE(replay.finished) << "a line is played until no move is left";
            EXPECT_EQ(result.score, replay.score);
            EXPECT_EQ(result.beadsCleared, replay.beadsCleared);
            EXPECT_EQ(result.value, replay.valueFor(goal));
            EXPECT_GT(result.value, 0);
        }
    }
    const Board15 big = randomBoard<Board15>(3, 5);
    const SolveResult classic = solveBoard(big, optionsFor(SolveGoal::Classic, SolveMethod::Auto, 60'000));
    const LineReplay replay = replayLine(big, classic.moves);
    EXPECT_TRUE(replay.finished);
    EXPECT_EQ(classic.value, replay.classicScore);
    EXPECT_EQ(classic.boardCleared, replay.boardCleared);
}

TEST(StageSolverLines, ReplayFlagsAPressThatRemovesNothing) {
    const BoardRules board = cornerBoard(1, 3, 3, 2);
    const LineReplay replay = replayLine(board, {SolvedMove{9, 9}});
    EXPECT_FALSE(replay.legal);
    EXPECT_FALSE(replay.finished);
}

TEST(StageSolverSearch, FindsTheMergeThatGreedyPlayMisses) {
    // Bottom row 1 1 1 2 1 1 1 with a second 2 above the middle one: taking the pair of 2s
    // first joins six 1s (6 + 42 = 48); largest-first play takes three 1s first (12 + 6 + 12).
    std::string digits(100, '9');
    for (int col = 0; col < 7; ++col) digits[BoardRules::cellIndex(col, 0)] = col == 3 ? '2' : '1';
    digits[BoardRules::cellIndex(3, 1)] = '2';
    const BoardRules board = *BoardRules::fromDigits(digits);
    EXPECT_EQ(greedyPlay(board, SolveGoal::Score).score, 30);
    for (const SolveMethod method : {SolveMethod::Beam, SolveMethod::NestedMonteCarlo, SolveMethod::PolicyAdaptation})
        EXPECT_EQ(solveBoard(board, optionsFor(SolveGoal::Score, method, 10'000)).score, 48);
}

TEST(StageSolverSearch, ReachesTheExhaustiveOptimumOnSmallBoards) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const BoardRules board = cornerBoard(seed, 4, 4, 3);
        for (const SolveGoal goal : {SolveGoal::Score, SolveGoal::Beads}) {
            const int best = exhaustiveBest(board, goal);
            EXPECT_EQ(solveBoard(board, optionsFor(goal, SolveMethod::Beam, 200'000)).value, best) << "seed " << seed;
            EXPECT_EQ(solveBoard(board, optionsFor(goal, SolveMethod::NestedMonteCarlo, 200'000)).value, best)
                << "seed " << seed;
        }
    }
}

TEST(StageSolverSearch, BeatsGreedyAndRandomPlayOnFullBoards) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const BoardRules board = randomBoard<BoardRules>(seed, 4);
        const int solved = solveBoard(board, optionsFor(SolveGoal::Score, SolveMethod::Auto, 200'000)).score;
        EXPECT_GT(solved, greedyPlay(board, SolveGoal::Score).score);
        EXPECT_GE(solved, randomPlay(board, SolveGoal::Score, seed, 200'000, 0).best.score);
    }
}

TEST(StageSolverSearch, BoardWithoutMovesGivesAnEmptyLine) {
    const BoardRules board = *BoardRules::fromDigits(std::string(100, '9'));
    const SolveResult result = solveBoard(board, optionsFor(SolveGoal::Score, SolveMethod::Beam, 1'000));
    EXPECT_TRUE(result.moves.empty());
    EXPECT_EQ(result.score, 0);
    const BoardRules apart = cornerBoard(5, 1, 1, 3);
    EXPECT_TRUE(solveBoard(apart, optionsFor(SolveGoal::Beads, SolveMethod::NestedMonteCarlo, 1'000)).moves.empty());
}

TEST(StageSolverDeterminism, SameSeedAndThreadsGiveTheSameLine) {
    const BoardRules board = randomBoard<BoardRules>(21, 6);
    for (const SolveMethod method : {SolveMethod::Beam, SolveMethod::NestedMonteCarlo, SolveMethod::PolicyAdaptation}) {
        const SolveOptions options = optionsFor(SolveGoal::Score, method, 80'000, 3);
        const SolveResult first = solveBoard(board, options);
        const SolveResult second = solveBoard(board, options);
        EXPECT_EQ(first.moves, second.moves);
        EXPECT_EQ(first.effortUsed, second.effortUsed);
    }
}

TEST(StageSolverDeterminism, BeamResultDoesNotDependOnTheThreadCount) {
    // A full board and a stage with a hole, each as one fixed beam and as beams widened under an
    // effort budget: the line, its figures and the effort spent are those of one thread.
    std::string holed = std::string(30, '9') + std::string(70, '0');
    std::mt19937_64 random(23);
    for (std::size_t at = 30; at < holed.size(); ++at) holed[at] = static_cast<char>('0' + random() % 4);
    const auto stage = BoardRules::fromDigits(holed);
    ASSERT_TRUE(stage);
    const BoardRules boards[] = {randomBoard<BoardRules>(22, 5), *stage};
    for (const BoardRules& board : boards) {
        for (const bool fixedWidth : {true, false}) {
            SolveOptions options = optionsFor(SolveGoal::Score, SolveMethod::Beam, fixedWidth ? 0 : 200'000, 1);
            options.beamWidth = fixedWidth ? 1000 : 0;  // wide enough for expansion and selection to be split
            const SolveResult single = solveBoard(board, options);
            for (const int threads : {3, 7}) {
                options.threads = threads;
                const SolveResult parallel = solveBoard(board, options);
                EXPECT_EQ(single.moves, parallel.moves) << threads << " threads, fixed width " << fixedWidth;
                EXPECT_EQ(single.value, parallel.value);
                EXPECT_EQ(single.effortUsed, parallel.effortUsed);
            }
        }
    }
}

// The rollouts keep the colour with the most beads at their start for last: a move of that colour
// is played only when no other move is left, and the line is a whole game.
TEST(StageSolverRollouts, TabuColourIsPlayedOnlyWhenNothingElseIsLeft) {
    const SolveObjective<Board15> objective{SolveGoal::Classic};
    const auto boards = classicBoardSet(99, 6);
    for (std::size_t n = 0; n < boards.size(); ++n) {
        const int tabu = tabuColour(boards[n]);
        SearchRandom random(n + 1);
        SearchBudget budget(0, 0);
        SearchLine line;
        const int value = tabuRollout(boards[n], 0, objective, random, budget, line);
        Board15 board = boards[n];
        int replayed = 0;
        for (const std::uint16_t at : line.moves) {
            Board15::Group group;
            ASSERT_GE(board.findGroupAt(static_cast<Board15::Position>(at), group), 2) << "board " << n;
            EXPECT_EQ(static_cast<int>(at), group.cells.lowest()) << "a move is named by its group's lowest cell";
            bool otherLeft = false;
            for (int colour = 0; colour < kColourLimit; ++colour)
                if (colour != tabu && board.movableBeads(colour).any()) otherLeft = true;
            if (group.colour == tabu) {
                EXPECT_FALSE(otherLeft) << "board " << n;
            }
            replayed += objective.moveValue(board.remove(group));
        }
        EXPECT_FALSE(board.hasMove());
        EXPECT_EQ(value, replayed + objective.endValue(board));
        EXPECT_EQ(budget.used(), static_cast<std::int64_t>(line.moves.size()));
    }
}

// The seeded classic-form set: full 15 x 15 boards of five colours, each colour present, the same
// boards for the same seed on every run and platform, other boards for another seed.
TEST(StageSolverClassicSet, IsTheSameSeededSetOfFullFiveColourBoards) {
    const auto set = classicBoardSet();
    ASSERT_EQ(set.size(), static_cast<std::size_t>(kClassicSetSize));
    for (const Board15& board : set) {
        EXPECT_EQ(board.beadCount(), 225);
        for (int colour = 0; colour < 5; ++colour) EXPECT_GT(board.colourCount(colour), 20);
        EXPECT_EQ(board.colourCount(5), 0);
    }
    EXPECT_TRUE(set == classicBoardSet());
    EXPECT_FALSE(set.front() == classicBoardSet(kClassicSetSeed + 1).front());
    EXPECT_FALSE(set[0] == set[1]);
    // Pinned: a change to the generator would silently change every benchmark figure.
    EXPECT_EQ(set.front().toDigits().substr(0, 15), "234222111301423");
}

// On the classic rule the default method plays whole games, reports what its line replays to
// and beats taking the largest group first.
TEST(StageSolverSearch, ClassicDefaultBeatsGreedyPlay) {
    const auto set = classicBoardSet(kClassicSetSeed, 2);
    for (const Board15& board : set) {
        const SolveResult result = solveBoard(board, optionsFor(SolveGoal::Classic, SolveMethod::Auto, 60'000));
        const LineReplay replay = replayLine(board, result.moves);
        EXPECT_TRUE(replay.legal);
        EXPECT_TRUE(replay.finished);
        EXPECT_EQ(result.value, replay.classicScore);
        EXPECT_GT(result.value, greedyPlay(board, SolveGoal::Classic).value);
    }
}

// The policy rollouts keep the tabu colour for last with two exceptions: the whole colour once it
// is one group, and a pair of it from the tenth move on. A 10 x 10 board whose commonest colour
// (0) is one joined block of 30, beside a tabu pair's worth of smaller groups.
TEST(StageSolverRollouts, TabuColourGoesWholeOrInPairsLate) {
    std::string digits(BoardRules::kCells, '9');
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 10; ++row) digits[BoardRules::cellIndex(col, row)] = '0';
    for (int row = 0; row < 8; ++row) digits[BoardRules::cellIndex(3, row)] = row % 2 == 0 ? '1' : '2';
    for (int row = 0; row < 8; ++row) digits[BoardRules::cellIndex(4, row)] = row % 2 == 0 ? '1' : '2';
    const BoardRules whole = *BoardRules::fromDigits(digits);
    ASSERT_EQ(tabuColour(whole), 0);
    // The same board with the tabu block split by a bead of colour 3: now the pair at the top
    // of column 0 (rows 8 and 9) is a group of two of the tabu colour.
    std::string split = digits;
    split[BoardRules::cellIndex(0, 7)] = '3';
    split[BoardRules::cellIndex(1, 8)] = '3';
    split[BoardRules::cellIndex(1, 9)] = '3';
    const BoardRules paired = *BoardRules::fromDigits(split);
    ASSERT_EQ(tabuColour(paired), 0);

    struct Case {
        const char* what;
        const BoardRules* board;
        int size;  // of the tabu group asked about
        int depth;
        bool allowed;
    };
    const Case cases[] = {
        {"the whole tabu colour as one group, at the start", &whole, 30, 0, true},
        {"a tabu pair before the tenth move", &paired, 2, kTabuPairsFrom - 1, false},
        {"a tabu pair from the tenth move", &paired, 2, kTabuPairsFrom, true},
        {"a larger tabu group that is not the whole colour, late", &paired, 25, 40, false},
    };
    for (const Case& c : cases) {
        const RolloutMoves<BoardRules> moves(*c.board, nullptr);
        const AllowedMoves<BoardRules> allowed(moves, *c.board, 0, c.depth);
        bool found = false, otherAllowed = false;
        for (int k = 0; k < moves.count(); ++k) {
            if (moves[k].colour != 0) {
                otherAllowed = otherAllowed || allowed.allows(moves[k]);
                continue;
            }
            if (moves[k].size != c.size) continue;
            found = true;
            EXPECT_EQ(allowed.allows(moves[k]), c.allowed) << c.what;
        }
        EXPECT_TRUE(found) << c.what;
        EXPECT_TRUE(otherAllowed) << c.what;
    }
}

// Over whole rollouts on full boards every tabu move played while others were left is one of the
// two exceptions, and the late pairs do happen.
TEST(StageSolverRollouts, PolicyRolloutsTakeTabuMovesOnlyAsTheExceptionsAllow) {
    const SolveObjective<Board15> objective{SolveGoal::Classic};
    const PolicyTable uniform;
    int latePairs = 0;
    for (const Board15& start : classicBoardSet(99, 8)) {
        const int tabu = tabuColour(start);
        SearchRandom random(5);
        SearchLine line;
        policyRollout(start, tabu, uniform, objective, random, line);
        Board15 board = start;
        for (std::size_t depth = 0; depth < line.moves.size(); ++depth) {
            Board15::Group group;
            ASSERT_GE(board.findGroupAt(static_cast<Board15::Position>(line.moves[depth]), group), 2);
            bool otherLeft = false;
            for (int colour = 0; colour < kColourLimit; ++colour)
                if (colour != tabu && board.movableBeads(colour).any()) otherLeft = true;
            if (group.colour == tabu && otherLeft) {
                const bool whole = group.size == board.colourCount(tabu);
                const bool latePair = group.size == 2 && static_cast<int>(depth) >= kTabuPairsFrom;
                EXPECT_TRUE(whole || latePair) << "move " << depth << " took " << group.size;
                latePairs += latePair;
            }
            board.remove(group);
        }
        EXPECT_FALSE(board.hasMove());
    }
    EXPECT_GT(latePairs, 0);
}

// Every code keeps a weight of its own, through the table's growth; a code never adapted weighs 1.
TEST(StageSolverPolicy, TableKeepsAWeightPerCode) {
    PolicyTable table;
    std::mt19937_64 random(3);
    std::vector<std::uint64_t> codes(20'000);
    for (std::uint64_t& code : codes) code = random() | 1;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        table.addLogit(codes[k], static_cast<float>(k % 50) / 10.0f - 2.0f, 60.0f);
    }
    table.addLogit(codes[7], 100.0f, 60.0f);  // clamped to the limit
    EXPECT_EQ(table.size(), codes.size());
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const float logit = k == 7 ? 60.0f : static_cast<float>(k % 50) / 10.0f - 2.0f;
        ASSERT_FLOAT_EQ(table.weight(codes[k]), std::exp(logit)) << k;
    }
    EXPECT_EQ(table.weight(2), 1.0f);
    EXPECT_EQ(PolicyTable{}.weight(codes[0]), 1.0f);
}
