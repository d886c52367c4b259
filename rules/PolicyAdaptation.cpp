#include "rules/PolicyAdaptation.h"

#include "rules/RolloutPolicy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lumen::game {
namespace {

constexpr int kPolicyBits = 14;
constexpr std::uint32_t kPolicySlots = 1u << kPolicyBits;
constexpr double kLearningRate = 1.0;

using Policy = std::vector<float>;

// A move is known to the policy by its colour and the exact cells it removes, hashed into a
// fixed table (rare collisions only blur two moves together).
template <class Board>
std::uint32_t moveCode(const typename Board::Move& move) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(move.colour + 1);
    for (std::uint64_t word : move.cells.word) {
        h ^= word;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    return static_cast<std::uint32_t>(h >> (64 - kPolicyBits));
}

template <class Board>
class Adaptation {
public:
    Adaptation(const Board& start, const SolveObjective<Board>& objective, int iterations, std::uint64_t seed,
               SearchBudget& budget)
        : start_(start), objective_(objective), iterations_(iterations), random_(seed), budget_(budget) {}

    SearchLine search(int level, Policy& policy) {
        if (level == 0) return rollout(policy);
        SearchLine best;
        for (int i = 0; i < iterations_ && !budget_.exhausted(); ++i) {
            SearchLine line;
            if (level == 1) {
                line = rollout(policy);  // a rollout only reads the policy
            } else {
                Policy copy = policy;
                line = search(level - 1, copy);
            }
            if (line.value >= best.value) best = std::move(line);
            adapt(policy, best);
        }
        return best;
    }

private:
    SearchLine rollout(const Policy& policy) {
        SearchLine line;
        Board board = start_;
        int value = 0;
        typename Board::MoveList moves;
        std::array<double, Board::kCells / 2 + 1> weights;
        for (;;) {
            const int count = board.listMoves(moves);
            if (count == 0) break;
            double total = 0;
            for (int k = 0; k < count; ++k) total += weights[k] = std::exp(policy[moveCode<Board>(moves[k])]);
            double draw = random_.unit() * total;
            int pick = count - 1;
            for (int k = 0; k < count; ++k) {
                draw -= weights[k];
                if (draw < 0) {
                    pick = k;
                    break;
                }
            }
            value += objective_.moveValue(moves[pick].size);
            line.moves.push_back(moves[pick].at);
            board.play(moves[pick]);
            budget_.spend(1);
        }
        line.value = value + objective_.endValue(board);
        return line;
    }

    // Moves the policy towards the line: the weight of each move played rises, every move that
    // was possible at that step falls by its probability. Probabilities come from the policy as
    // it was before this adaptation, so the changes are collected first and applied at the end.
    void adapt(Policy& policy, const SearchLine& line) {
        if (line.moves.empty()) return;
        changes_.clear();
        Board board = start_;
        typename Board::MoveList moves;
        std::array<double, Board::kCells / 2 + 1> weights;
        std::array<std::uint32_t, Board::kCells / 2 + 1> codes;
        for (const std::uint16_t at : line.moves) {
            const int count = board.listMoves(moves);
            double total = 0;
            int played = -1;
            for (int k = 0; k < count; ++k) {
                codes[k] = moveCode<Board>(moves[k]);
                total += weights[k] = std::exp(policy[codes[k]]);
                if (moves[k].at == at) played = k;
            }
            if (played < 0) return;  // not a line of this board
            for (int k = 0; k < count; ++k)
                changes_.push_back({codes[k], static_cast<float>(-kLearningRate * weights[k] / total)});
            changes_.push_back({codes[played], static_cast<float>(kLearningRate)});
            board.play(moves[played]);
        }
        for (const Change& change : changes_) policy[change.code] += change.delta;
    }

    struct Change {
        std::uint32_t code;
        float delta;
    };
    std::vector<Change> changes_;

    const Board& start_;
    const SolveObjective<Board>& objective_;
    int iterations_;
    SearchRandom random_;
    SearchBudget& budget_;
};

}  // namespace

template <class Board>
SearchLine policyAdaptationSearch(const Board& start, const SolveObjective<Board>& objective, int level,
                                  int iterations, std::uint64_t seed, SearchBudget& budget) {
    SearchLine best;
    for (int run = 0; !budget.exhausted(); ++run) {
        Adaptation<Board> adaptation(start, objective, std::max(1, iterations),
                                     seed + 0x632BE59BD9B4E019ull * static_cast<std::uint64_t>(run + 1), budget);
        Policy policy(kPolicySlots, 0.0f);
        SearchLine line = adaptation.search(std::max(1, level), policy);
        if (line.betterThan(best)) best = std::move(line);
        if (!start.hasMove() || best.value >= objective.ceiling(start)) break;
    }
    return best;
}

template SearchLine policyAdaptationSearch(const BasicBoardRules<10, 10>&,
                                           const SolveObjective<BasicBoardRules<10, 10>>&, int, int, std::uint64_t,
                                           SearchBudget&);
template SearchLine policyAdaptationSearch(const BasicBoardRules<15, 15>&,
                                           const SolveObjective<BasicBoardRules<15, 15>>&, int, int, std::uint64_t,
                                           SearchBudget&);

}  // namespace lumen::game
