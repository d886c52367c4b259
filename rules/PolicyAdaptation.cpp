#include "rules/PolicyAdaptation.h"

#include "rules/ParallelFor.h"
#include "rules/RolloutPolicy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lumen::game {
namespace {

constexpr double kLearningRate = 1.0;
constexpr float kLogitLimit = 60.0f;  // keeps every weight a finite float

// A weight per move code, kept as its logarithm (what adaptation changes) and as the weight
// itself (what rollouts draw with), recomputed only where adaptation changed it.
struct Policy {
    std::vector<float> logit = std::vector<float>(kPolicySlots, 0.0f);
    std::vector<float> weight = std::vector<float>(kPolicySlots, 1.0f);
};

template <class Board>
class Adaptation {
public:
    // With `threads` > 1 each step of the searches at `sharedLevel` runs that many searches one
    // level lower side by side, each from the same policy, and learns from the best of them.
    Adaptation(const Board& start, const SolveObjective<Board>& objective, int iterations, std::uint64_t seed,
               SearchBudget& budget, int threads = 1, int sharedLevel = 0)
        : start_(start), tabu_(tabuColour(start)), objective_(objective), iterations_(iterations), threads_(threads),
          sharedLevel_(sharedLevel), random_(seed), budget_(budget) {}

    // A search of `level` adapting `policy`.
    SearchLine search(int level, Policy& policy) {
        if (level == 0) return rollout(policy);
        SearchLine best;
        for (int i = 0; i < iterations_ && !budget_.exhausted(); ++i) {
            SearchLine line;
            if (threads_ > 1 && level == sharedLevel_ && level > 1) {
                line = parallelStep(level, policy, threads_, i);
            } else if (level == 1) {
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
    SearchLine parallelStep(int level, const Policy& policy, int threads, int step) {
        std::vector<SearchLine> lines(static_cast<std::size_t>(threads));
        std::vector<SearchBudget> shares(static_cast<std::size_t>(threads), budget_.share(threads));
        const std::uint64_t base = random_.next();
        parallelFor(threads, threads, [&](int begin, int end, int) {
            for (int t = begin; t < end; ++t) {
                Adaptation worker(start_, objective_, iterations_,
                                  base + 0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(t + 1) + static_cast<std::uint64_t>(step),
                                  shares[t]);
                Policy copy = policy;
                lines[t] = worker.search(level - 1, copy);
            }
        });
        SearchLine best;
        for (int t = 0; t < threads; ++t) {
            budget_.spend(shares[t].used());
            if (lines[t].betterThan(best)) best = std::move(lines[t]);
        }
        return best;
    }

    SearchLine rollout(const Policy& policy) {
        SearchLine line;
        line.value = policyRollout(start_, tabu_, policy.weight.data(), objective_, random_, line);
        budget_.spend(static_cast<std::int64_t>(line.moves.size()));
        return line;
    }

    // Moves the policy towards the line: the weight of each move played rises, every move that
    // was allowed at that step falls by its probability. Probabilities come from the policy as
    // it was before this adaptation, so the changes are collected first and applied at the end.
    void adapt(Policy& policy, const SearchLine& line) {
        if (line.moves.empty()) return;
        changes_.clear();
        Board board = start_;
        RolloutMoves<Board> moves(board, policy.weight.data());
        for (const std::uint16_t at : line.moves) {
            const int played = moves.indexOf(at);
            if (played < 0) return;  // not a line of this board
            const AllowedMoves<Board> allowed(moves, tabu_);
            float total = 0;
            for (int k = 0; k < moves.count(); ++k)
                if (allowed.allows(moves[k])) total += moves[k].weight;
            for (int k = 0; k < moves.count(); ++k)
                if (allowed.allows(moves[k]))
                    changes_.push_back({moves[k].code, static_cast<float>(-kLearningRate * moves[k].weight / total)});
            changes_.push_back({moves[played].code, static_cast<float>(kLearningRate)});
            moves.play(board, played);
        }
        for (const Change& change : changes_)
            policy.logit[change.code] = std::clamp(policy.logit[change.code] + change.delta, -kLogitLimit, kLogitLimit);
        for (const Change& change : changes_) policy.weight[change.code] = std::exp(policy.logit[change.code]);
    }

    struct Change {
        std::uint32_t code;
        float delta;
    };
    std::vector<Change> changes_;

    const Board& start_;
    int tabu_;
    const SolveObjective<Board>& objective_;
    int iterations_;
    int threads_;
    int sharedLevel_;
    SearchRandom random_;
    SearchBudget& budget_;
};

}  // namespace

template <class Board>
SearchLine policyAdaptationSearch(const Board& start, const SolveObjective<Board>& objective, int level,
                                  int iterations, std::uint64_t seed, int threads, SearchBudget& budget) {
    SearchLine best;
    for (int run = 0; !budget.exhausted(); ++run) {
        // Threads share the steps of level 3 (each a level-2 search, a fraction of a second on a
        // 15 x 15 board), so that they learn together several times a second.
        level = std::max(1, level);
        Adaptation<Board> adaptation(start, objective, std::max(1, iterations),
                                     seed + 0x632BE59BD9B4E019ull * static_cast<std::uint64_t>(run + 1), budget,
                                     threads, std::min(level, 3));
        Policy policy;
        SearchLine line = adaptation.search(level, policy);
        if (line.betterThan(best)) best = std::move(line);
        if (!start.hasMove() || best.value >= objective.ceiling(start)) break;
    }
    return best;
}

template SearchLine policyAdaptationSearch(const BasicBoardRules<10, 10>&,
                                           const SolveObjective<BasicBoardRules<10, 10>>&, int, int, std::uint64_t, int,
                                           SearchBudget&);
template SearchLine policyAdaptationSearch(const BasicBoardRules<15, 15>&,
                                           const SolveObjective<BasicBoardRules<15, 15>>&, int, int, std::uint64_t, int,
                                           SearchBudget&);

}  // namespace lumen::game
