#pragma once
// Advice for a player from the solver: the next press of the best line known from the board as
// it stands, for a goal (score or beads cleared).
//
// Each piece of advice searches from the board under a fixed effort budget on one thread, so the
// same board and the same earlier advice give the same press on every machine. The advisor keeps
// the line it advised last: while the board is still on that line (the player followed it, or
// undid back onto it), the rest of it competes with the new search, and the better of the two is
// advised. A player who follows every hint therefore ends at least as well as the first line
// found from the start.
//
// Boards are colour values by cell index (col * 10 + row, row 0 at the bottom), 9 for an empty
// cell, as the scene board's layouts are.
#include "rules/SolveObjective.h"
#include "rules/StageSolver.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rules {

class PlayAdvisor {
public:
    // Positions one piece of advice may generate: well under 0.2 s on one core
    // (bench/bench_solver.cpp, BM_Advice; the figures are in the README).
    static constexpr std::int64_t kScoreEffort = 200'000;
    static constexpr std::int64_t kBeadsEffort = 1'000'000;
    static std::int64_t effortFor(SolveGoal goal) { return goal == SolveGoal::Beads ? kBeadsEffort : kScoreEffort; }

    explicit PlayAdvisor(SolveGoal goal) : PlayAdvisor(goal, effortFor(goal)) {}
    PlayAdvisor(SolveGoal goal, std::int64_t effort) : goal_(goal), effort_(effort) {}

    // The best line known from `cells`: the search's from here, or the rest of the line advised
    // before while the board is on it, whichever is worth more (the earlier line on a tie). Empty
    // when no group is left or the values are not a 10 x 10 board.
    const std::vector<SolvedMove>& lineFrom(const std::vector<int>& cells);
    // What the last line returned is worth from its board, under the goal.
    int lineValue() const { return value_; }
    SolveGoal goal() const { return goal_; }
    // Drops the line kept (a new game).
    void forget();

private:
    SolveGoal goal_;
    std::int64_t effort_;
    std::string lineStart_;  // the board the kept line starts from, as digits; empty: none kept
    std::vector<SolvedMove> line_;
    int value_ = 0;
};

}  // namespace rules
