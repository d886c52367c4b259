#pragma once
// Two reference players to measure the solver against and to judge what ordinary play reaches:
// a greedy player that always removes the largest group, and a random player that keeps the
// best of many games of uniformly drawn moves.
#include "rules/StageSolver.h"

#include <cstdint>

namespace rules {

// Largest group first; among equal sizes the first listed (lowest colour, then lowest cell).
template <class Board>
SolveResult greedyPlay(const Board& start, SolveGoal goal);

struct RandomPlayResult {
    SolveResult best;  // the best game under the goal
    int games = 0;
    double meanValue = 0;  // mean value of all the games
};

// Random games (each legal move equally likely) until the budget is spent (at least one game).
template <class Board>
RandomPlayResult randomPlay(const Board& start, SolveGoal goal, std::uint64_t seed, std::int64_t effort,
                            double seconds);

}  // namespace rules
