#include "rules/PolicyAdaptation.h"

#include "rules/RolloutPolicy.h"
#include "rules/WorkerTeam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <shared_mutex>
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
    // With a team, the iterations of the searches at `batchLevel` run side by side on its
    // threads (batchedSearch).
    Adaptation(const Board& start, const SolveObjective<Board>& objective, int iterations, std::uint64_t seed,
               SearchBudget& budget, WorkerTeam* team = nullptr, int batchLevel = 0)
        : start_(start), tabu_(tabuColour(start)), objective_(objective), iterations_(iterations), team_(team),
          batchLevel_(batchLevel), random_(seed), budget_(budget) {}

    // A search of `level` adapting `policy`.
    SearchLine search(int level, Policy& policy) {
        if (level == 0) return rollout(policy);
        if (team_ != nullptr && team_->size() > 1 && level == batchLevel_) return batchedSearch(level, policy);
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
    // The same search with its iterations run a batch at a time: every thread runs one level
    // lower from the policy as the batch found it, and the lines are then taken in thread order
    // as if they had come one after the other, each followed by its adaptation towards the
    // best so far. With the lowest levels batched, a batch is a few milliseconds and the
    // policies are behind by fewer adaptations than a level makes in all.
    SearchLine batchedSearch(int level, Policy& policy) {
        if (!budget_.limitedByEffort()) return sharedSearch(level, policy);
        const int threads = team_->size();
        std::vector<SearchLine> lines(static_cast<std::size_t>(threads));
        SearchLine best;
        for (int i = 0; i < iterations_ && !budget_.exhausted();) {
            const int batch = std::min(threads, iterations_ - i);
            std::vector<SearchBudget> shares(static_cast<std::size_t>(batch), budget_.share(batch));
            const std::uint64_t base = random_.next();
            team_->forSlices(batch, batch, [&](int t, int, int) {
                Adaptation worker(start_, objective_, iterations_, base + 0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(t + 1),
                                  shares[t]);
                if (level == 1) {
                    lines[t] = worker.rollout(policy);
                } else {
                    Policy copy = policy;
                    lines[t] = worker.search(level - 1, copy);
                }
            });
            for (int t = 0; t < batch; ++t) {
                budget_.spend(shares[t].used());
                if (lines[t].value >= best.value) best = std::move(lines[t]);
                adapt(policy, best);
            }
            i += batch;
        }
        return best;
    }

    // Under a time limit alone, where the result depends on the machine's speed anyway, the
    // threads do not wait for each other: each takes the policy as it stands when it starts an
    // iteration and adapts it with its line as soon as it has one, so that a thread that the
    // system holds back delays no other.
    SearchLine sharedSearch(int level, Policy& policy) {
        std::mutex counting;         // the iterations started and the budget
        std::shared_mutex adapting;  // the policy and the best line: copied side by side, adapted alone
        int started = 0;
        SearchLine best;
        const std::uint64_t base = random_.next();
        team_->forSlices(team_->size(), team_->size(), [&](int t, int, int) {
            SearchBudget share = [&] {
                std::lock_guard<std::mutex> lock(counting);
                return budget_.share(1);
            }();
            Adaptation worker(start_, objective_, iterations_, base + 0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(t + 1),
                              share);
            Policy copy;
            std::int64_t spent = 0;
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(counting);
                    budget_.spend(share.used() - spent);
                    spent = share.used();
                    if (started == iterations_ || budget_.exhausted()) return;
                    ++started;
                }
                {
                    std::shared_lock<std::shared_mutex> lock(adapting);
                    copy = policy;
                }
                SearchLine line = level == 1 ? worker.rollout(copy) : worker.search(level - 1, copy);
                std::lock_guard<std::shared_mutex> lock(adapting);
                if (line.value >= best.value) best = std::move(line);
                adapt(policy, best);
            }
        });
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
    WorkerTeam* team_;
    int batchLevel_;
    SearchRandom random_;
    SearchBudget& budget_;
};

}  // namespace

template <class Board>
SearchLine policyAdaptationSearch(const Board& start, const SolveObjective<Board>& objective, int level,
                                  int iterations, std::uint64_t seed, int threads, SearchBudget& budget) {
    SearchLine best;
    level = std::max(1, level);
    // Threads share the iterations of level 2 (each a level-1 search, a few milliseconds on a
    // 15 x 15 board), so that every level above runs as it would on one faster thread.
    WorkerTeam team(threads);
    for (int run = 0; !budget.exhausted(); ++run) {
        Adaptation<Board> adaptation(start, objective, std::max(1, iterations),
                                     seed + 0x632BE59BD9B4E019ull * static_cast<std::uint64_t>(run + 1), budget, &team,
                                     std::min(level, 2));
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
