#pragma once
// Random play to the end of a board, for the Monte-Carlo searches, and the small fast random
// generator they share.
#include "rules/BoardRules.h"
#include "rules/PolicyTable.h"
#include "rules/SearchBudget.h"
#include "rules/SearchLine.h"
#include "rules/SolveObjective.h"

#include <array>
#include <cstdint>

namespace rules {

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
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32); }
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

// A move as the policy knows it: its colour and the exact cells it removes, hashed to 64 bits
// (never 0). The same group is the same move whatever led to it, as in the SameGame literature's
// coding.
template <class Mask>
std::uint64_t policyCode(int colour, const Mask& cells) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(colour + 1);
    for (std::uint64_t word : cells.word) {
        h ^= word;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    return h != 0 ? h : 1;
}

// The legal moves of a board as play goes on, each with its policy code and weight: after a
// move only the groups within reach of the cells that moved are searched again, the others are
// kept as they were. The order of the moves depends on the line played so far, not on timing.
template <class Board>
class RolloutMoves {
public:
    using Mask = typename Board::Mask;
    struct Move {
        Mask cells;
        float weight;
        std::uint64_t code;
        std::uint16_t at;  // lowest cell: the move as a line names it
        std::uint16_t size;
        std::uint8_t colour;
    };

    // Every move of `board`, weighted by the policy (each 1 without one).
    RolloutMoves(const Board& board, const PolicyTable* policy) : policy_(policy) { find(board, Mask::from(0)); }

    int count() const { return count_; }
    const Move& operator[](int k) const { return moves_[k]; }
    // The move named by its lowest cell, -1 when there is none.
    int indexOf(std::uint16_t at) const {
        for (int k = 0; k < count_; ++k)
            if (moves_[k].at == at) return k;
        return -1;
    }

    // Plays move k on `board` (the board these moves are of) and brings the list up to date.
    // Returns the beads removed.
    int play(Board& board, int k) {
        typename Board::Group group;
        group.colour = moves_[k].colour;
        group.size = moves_[k].size;
        group.cells = moves_[k].cells;
        const Mask reach = board.removalReach(group);
        board.remove(group);
        int kept = 0;
        for (int j = 0; j < count_; ++j)
            if (!moves_[j].cells.intersects(reach)) moves_[kept++] = moves_[j];
        count_ = kept;
        find(board, reach);
        return group.size;
    }

private:
    // Adds the groups of two beads or more that meet `area`.
    void find(const Board& board, const Mask& area) {
        typename Board::Group group;
        for (int colour = 0; colour < kColourLimit; ++colour) {
            for (Mask left = board.movableBeads(colour) & area; left.any(); left = left.without(group.cells)) {
                const int at = left.lowest();
                board.findGroupOfColour(static_cast<typename Board::Position>(at), colour, group);
                Move& move = moves_[count_++];
                move.cells = group.cells;
                move.code = policyCode(colour, group.cells);
                move.weight = policy_ != nullptr ? policy_->weight(move.code) : 1.0f;
                move.at = static_cast<std::uint16_t>(group.cells.lowest());
                move.colour = static_cast<std::uint8_t>(colour);
                move.size = static_cast<std::uint16_t>(group.size);
            }
        }
    }

    const PolicyTable* policy_;
    int count_ = 0;
    std::array<Move, Board::kCells / 2 + 1> moves_;
};

// Which of the moves a rollout may choose at the `depth`th move of its line: those not of the
// tabu colour while there are any, with two exceptions that the best lines need. Once the tabu
// colour is one joined group, taking it scores the whole colour at once; and from the
// kTabuPairsFrom-th move on, a pair of tabu beads may go, which is how a good line joins the
// colour's groups (a pair left between two of them keeps them apart).
inline constexpr int kTabuPairsFrom = 10;

template <class Board>
struct AllowedMoves {
    int tabu;
    int tabuLeft;    // beads of the tabu colour on the board
    bool pairsFree;  // the line is long enough for tabu pairs to go
    bool othersLeft;
    AllowedMoves(const RolloutMoves<Board>& moves, const Board& board, int tabuColour, int depth)
        : tabu(tabuColour),
          tabuLeft(board.colourCount(tabuColour)),
          pairsFree(depth >= kTabuPairsFrom),
          othersLeft(false) {
        for (int k = 0; k < moves.count() && !othersLeft; ++k) othersLeft = moves[k].colour != tabu;
    }
    bool allows(const typename RolloutMoves<Board>::Move& move) const {
        if (!othersLeft || move.colour != tabu) return true;
        return move.size == tabuLeft || (pairsFree && move.size == 2);
    }
};

// Plays moves drawn with probabilities in proportion to their weights in `policy` among the
// allowed ones (AllowedMoves) until none is left. Appends the moves to
// line.moves and returns the final value.
template <class Board>
int policyRollout(Board board, int tabu, const PolicyTable& policy, const SolveObjective<Board>& objective,
                  SearchRandom& random, SearchLine& line) {
    RolloutMoves<Board> moves(board, &policy);
    int value = 0;
    while (moves.count() > 0) {
        const AllowedMoves<Board> allowed(moves, board, tabu, static_cast<int>(line.moves.size()));
        float total = 0;
        for (int k = 0; k < moves.count(); ++k)
            if (allowed.allows(moves[k])) total += moves[k].weight;
        float draw = static_cast<float>(random.unit()) * total;
        int pick = -1;
        for (int k = 0; k < moves.count(); ++k) {
            if (!allowed.allows(moves[k])) continue;
            pick = k;
            draw -= moves[k].weight;
            if (draw < 0) break;
        }
        line.moves.push_back(moves[pick].at);
        value += objective.moveValue(moves.play(board, pick));
    }
    return value + objective.endValue(board);
}

}  // namespace rules
