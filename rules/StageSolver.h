#pragma once
// Finds a good line of play on a board: the best found sequence of presses, with its score.
//
// Methods:
//   Beam             - beam search with merging of equal positions, widened until the budget
//                      is spent, expansion spread over the threads;
//   NestedMonteCarlo - nested Monte-Carlo search over tabu-colour rollouts, one independent
//                      search per thread;
//   PolicyAdaptation - nested rollout policy adaptation over tabu-colour rollouts; threads
//                      share the iterations of level 2 and the policy they adapt;
//   Auto             - the method that measured best for the goal (bench/bench_solver.cpp):
//                      Beam for the stage score, NestedMonteCarlo for beads cleared, and
//                      PolicyAdaptation for the classic rule (level 3 for budgets under about
//                      4 s of all threads' time, threads x seconds, or 4 million positions,
//                      level 4 above).
//
// Under an effort budget alone the result depends only on the board, the options, the seed
// and the thread count, never on timing. A time limit makes it depend on the machine.
//
// Moves are reported as the cell pressed, (col, row) in the board's own numbering at the time
// of the press (col 0 left, row 0 bottom); replaying them with Board::press gives the line.
#include "rules/BoardRules.h"
#include "rules/SolveObjective.h"

#include <cstdint>
#include <vector>

namespace rules {

enum class SolveMethod { Auto, Beam, NestedMonteCarlo, PolicyAdaptation };

struct SolveOptions {
    SolveGoal goal = SolveGoal::Score;
    SolveMethod method = SolveMethod::Auto;
    std::uint64_t seed = 1;
    int threads = 1;                  // 0: one per core
    std::int64_t effort = 1'000'000;  // positions generated (moves played on copies); <= 0: no limit
    double seconds = 0;               // wall-clock limit; <= 0: none
                                      // (with neither limit, 1'000'000 positions, except for a
                                      // fixed-width beam, which ends on its own)
    int beamWidth = 0;                // Beam: one beam of this width; 0: widen until the budget is spent
    int level = 2;                    // NestedMonteCarlo, PolicyAdaptation: nesting level
    int iterations = 100;             // PolicyAdaptation: iterations per level
};

struct SolvedMove {
    int col = 0;
    int row = 0;
    friend bool operator==(const SolvedMove&, const SolvedMove&) = default;
};

struct SolveResult {
    std::vector<SolvedMove> moves;
    int value = 0;  // the line's value under the goal solved for
    int score = 0;  // the game's score of the line: n * (n + 1) per group
    int beadsCleared = 0;
    int classicScore = 0;  // (n - 2)^2 per group, 1000 more for an empty board
    bool boardCleared = false;
    std::int64_t effortUsed = 0;
};

// Best line found on `start` under the options.
template <class Board>
SolveResult solveBoard(const Board& start, const SolveOptions& options);

// What a line of presses gives on a board, and whether it is a game played to its end.
struct LineReplay {
    bool legal = true;      // every press removed a group
    bool finished = false;  // no move is left after the last press
    int score = 0;
    int beadsCleared = 0;
    int classicScore = 0;
    bool boardCleared = false;
    int valueFor(SolveGoal goal) const {
        switch (goal) {
            case SolveGoal::Score: return score;
            case SolveGoal::Beads: return beadsCleared;
            case SolveGoal::Classic: return classicScore;
        }
        return 0;
    }
};

template <class Board>
LineReplay replayLine(Board board, const std::vector<SolvedMove>& moves);

// The number of threads "0: one per core" stands for.
int solverThreads(int requested);

}  // namespace rules
