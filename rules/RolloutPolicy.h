#pragma once
// Random play to the end of a board, for the Monte-Carlo searches, and the small fast random
// generator they share.
#include "rules/BoardRules.h"
#include "rules/SearchBudget.h"
#include "rules/SearchLine.h"
#include "rules/SolveObjective.h"

#include <cstdint>

namespace lumen::game {

// xoshiro-style generator: fast, and the same sequence on every platform for a seed.
class SearchRandom {
public:
    explicit SearchRandom(std::uint64_t seed) {
        for (std::uint64_t& word : state_) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    std::uint64_t next() {
        const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }
    // Uniform in [0, bound), bound > 0.
    std::uint32_t below(std::uint32_t bound) {
        return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t state_[4];
};

// The colour a rollout keeps for last: the one with the most beads. Removing its small groups
// early is what random play does worst, since its beads are worth most when joined.
template <class Board>
int tabuColour(const Board& board) {
    int best = 0;
    for (int colour = 1; colour < kColourLimit; ++colour)
        if (board.colourCount(colour) > board.colourCount(best)) best = colour;
    return best;
}

// A move drawn uniformly among the groups of the movable beads `movable` (all of one colour or
// of several, none empty), without listing them: a drawn bead's group of n beads is kept with
// probability 2 / n, which cancels the bias towards large groups.
template <class Board>
void drawGroup(const Board& board, const typename Board::Mask& movable, SearchRandom& random,
               typename Board::Group& group) {
    const int count = movable.count();
    do {
        const int bit = movable.nth(static_cast<int>(random.below(static_cast<std::uint32_t>(count))));
        board.findGroupAt(static_cast<typename Board::Position>(bit), group);
    } while (random.below(static_cast<std::uint32_t>(group.size)) >= 2);
}

// Plays random moves, each uniform among the groups not of the tabu colour while there are any,
// until none is left. Appends the moves (as the lowest cell of each group) to line.moves and
// returns the final value (value so far included).
template <class Board>
int tabuRollout(Board board, int value, const SolveObjective<Board>& objective, SearchRandom& random,
                SearchBudget& budget, SearchLine& line) {
    const int tabu = tabuColour(board);
    typename Board::Group group;
    for (;;) {
        typename Board::Mask movable{};
        for (int colour = 0; colour < kColourLimit; ++colour)
            if (colour != tabu) movable = movable | board.movableBeads(colour);
        if (!movable.any()) {
            movable = board.movableBeads(tabu);
            if (!movable.any()) break;
        }
        drawGroup(board, movable, random, group);
        line.moves.push_back(static_cast<std::uint16_t>(group.cells.lowest()));
        value += objective.moveValue(group.size);
        board.remove(group);
        budget.spend(1);
    }
    return value + objective.endValue(board);
}

}  // namespace lumen::game
