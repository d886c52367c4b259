#pragma once
// What a solver maximises, and how a search ranks positions it has not finished.
//
//   Score   - the game's stage scoring: a group of n beads scores n * (n + 1);
//   Beads   - the number of beads cleared;
//   Classic - the common SameGame benchmark rule: (n - 2)^2 per group, 1000 more for an
//             empty board.
#include "rules/BoardRules.h"

#include <cstdint>

namespace rules {

enum class SolveGoal { Score, Beads, Classic };

template <class Board>
struct SolveObjective {
    SolveGoal goal = SolveGoal::Score;

    // Value of removing a group of n beads.
    int moveValue(int n) const {
        switch (goal) {
            case SolveGoal::Score: return groupScore(n);
            case SolveGoal::Beads: return n;
            case SolveGoal::Classic: return (n - 2) * (n - 2);
        }
        return 0;
    }
    // The most any line from `start` can be worth, where it is known (clearing every bead);
    // a search that reaches it can stop.
    int ceiling(const Board& start) const { return goal == SolveGoal::Beads ? start.beadCount() : INT32_MAX; }

    // Value added when play ends on this board.
    int endValue(const Board& board) const { return goal == SolveGoal::Classic && board.isCleared() ? 1000 : 0; }

    // Ranking of an unfinished position reached with `value` so far, for the beam: the value,
    // plus a share of what each colour would bring if all its beads were joined into one group
    // (what the position could still become), plus what its groups bring as they stand (what
    // it already holds). When clearing is the aim, beads with no same-coloured neighbour count
    // against a position instead.
    double guide(const Board& board, int value) const {
        if (goal == SolveGoal::Beads) {
            const int lone = board.beadCount() - board.movableBeads().count();
            return value - loneWeight * lone;
        }
        if (goal == SolveGoal::Classic) return value + classicOutlook(board);
        double joinedColours = 0;
        for (int colour = 0; colour < kColourLimit; ++colour) {
            const int k = board.colourCount(colour);
            if (k >= 2) joinedColours += moveValue(k);
        }
        typename Board::MoveList moves;
        const int count = board.listMoves(moves);
        double groups = 0;
        for (int k = 0; k < count; ++k) groups += moveValue(moves[k].size);
        return value + colourShare * joinedColours + groupShare * groups;
    }

    // The classic rule's outlook: what the groups bring as they stand (joining colours pays far
    // less under (n - 2)^2 than under n(n + 1), and its guess misleads), and a share of the
    // bonus for an empty board while clearing is still possible (no colour down to one bead).
    double classicOutlook(const Board& board) const {
        typename Board::MoveList moves;
        const int count = board.listMoves(moves);
        double groups = 0;
        for (int k = 0; k < count; ++k) groups += moveValue(moves[k].size);
        for (int colour = 0; colour < kColourLimit; ++colour)
            if (board.colourCount(colour) == 1) return groups;
        return groups + clearShare * 1000.0;
    }

    // Tuned on sets of random boards (see bench/bench_solver.cpp).
    double clearShare = 1.0;
    double colourShare = 0.25;
    double groupShare = 0.75;
    double loneWeight = 1.0;
};

}  // namespace rules
