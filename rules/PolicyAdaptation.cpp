#include "rules/PolicyAdaptation.h"

#include "rules/RolloutPolicy.h"
#include "rules/WorkerTeam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <mutex>
#include <vector>

namespace rules {
namespace {

constexpr double kLearningRate = 1.0;
constexpr float kLogitLimit = 60.0f;  // keeps every weight a finite float

using Policy = PolicyTable;

template <class Board>
class Adaptation {
public:
    // With a team, the iterations of the searches at `batchLevel` run side by side on its
    // threads (batchedSearch; under a time limit the level above runs pipelinedSearch).
    Adaptation(const Board& start, const SolveObjective<Board>& objective, int iterations, std::uint64_t seed,
               SearchBudget& budget, WorkerTeam* team = nullptr, int batchLevel = 0)
        : start_(start),
          tabu_(tabuColour(start)),
          objective_(objective),
          iterations_(iterations),
          team_(team),
          batchLevel_(batchLevel),
          random_(seed),
          budget_(budget) {}

    // A search of `level` adapting `policy`.
    SearchLine search(int level, Policy& policy) {
        if (level == 0) return rollout(policy);
        if (team_ != nullptr && team_->size() > 1) {
            if (level == batchLevel_ + 1 && !budget_.limitedByEffort()) return pipelinedSearch(level, policy);
            if (level == batchLevel_) return batchedSearch(level, policy);
        }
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
    // What adapting towards a line touches, found once per line: at every step the codes of
    // the allowed moves in the order the rules list them, and the code played. A level adapts
    // towards the same best line over and over; only the weights change from one time to the
    // next, so the board is replayed only when the line does.
    struct LineSteps {
        std::vector<std::uint16_t> line;   // the moves these steps are of
        bool legal = false;                // every move of the line is a move of its board
        std::vector<std::uint64_t> codes;  // the allowed codes of every step, one step after another
        std::vector<std::uint32_t> ends;   // where each step's codes end in `codes`
        std::vector<std::uint64_t> played;
    };

    // A thread that starts an iteration while others are still running theirs takes the
    // policy as those iterations found it and adapts its own copy once for each of them,
    // towards the best line known: the policy one thread would have started from, had none of
    // those lines been better. The shared policy learns from each line when it comes in, so
    // a better line found meanwhile steers every later iteration as it would on one thread.
    void anticipate(Policy& copy, const SearchLine& known, int running) {
        for (int k = 0; k < running; ++k) adapt(copy, known);
    }

    // The same search with its iterations run a batch at a time, every thread one level lower,
    // each anticipating the iterations of the batch before its own; the lines are then taken
    // in thread order as if they had come one after the other.
    SearchLine batchedSearch(int level, Policy& policy) {
        if (!budget_.limitedByEffort()) return sharedSearch(level, policy);
        const int threads = team_->size();
        std::vector<SearchLine> lines(static_cast<std::size_t>(threads));
        std::vector<Policy> starts(static_cast<std::size_t>(threads));
        SearchLine best;
        for (int i = 0; i < iterations_ && !budget_.exhausted();) {
            const int batch = std::min(threads, iterations_ - i);
            std::vector<SearchBudget> shares(static_cast<std::size_t>(batch), budget_.share(batch));
            const std::uint64_t base = random_.next();
            team_->forSlices(batch, batch, [&](int t, int, int) {
                Adaptation worker(start_, objective_, iterations_,
                                  base + 0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(t + 1), shares[t]);
                starts[t] = policy;
                worker.anticipate(starts[t], best, t);
                lines[t] = worker.search(level - 1, starts[t]);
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

    // One search of the shared level, its iterations taken by whichever thread is free: its
    // policy, the best line so far and how many iterations have started and ended.
    struct OpenSearch {
        explicit OpenSearch(const Policy& from) : policy(from) {}
        Policy policy;
        SearchLine best;
        int started = 0;
        int ended = 0;
        LineSteps steps;  // of `best`
    };

    // What a thread needs to run an iteration of an open search: the search's policy, its best
    // line and how many of its iterations are running (taken under the search's lock).
    struct Iteration {
        Policy policy;
        SearchLine known;
        int running = 0;
    };

    static void startIteration(OpenSearch& search, Iteration& iteration) {
        iteration.policy = search.policy;
        iteration.known = search.best;
        iteration.running = search.started - search.ended;
        ++search.started;
    }

    // The line of an iteration of `search` (under its lock), learnt from as one thread would.
    void endIteration(OpenSearch& search, SearchLine&& line) {
        if (line.value >= search.best.value) search.best = std::move(line);
        adapt(search.policy, search.best, search.steps);
        ++search.ended;
    }

    // One thread's part in a shared search: its share of the budget and an adaptation of its own
    // (its own random numbers) to run iterations with.
    struct ThreadPart;

    // A search of `level` run by `worker` from an iteration just started.
    static SearchLine runIteration(Adaptation& worker, int level, Iteration& iteration) {
        worker.anticipate(iteration.policy, iteration.known, iteration.running);
        return worker.search(level, iteration.policy);
    }

    // Under a time limit alone, where the result depends on the machine's speed anyway, the
    // threads do not wait for each other: each takes the next iteration of the shared search
    // as soon as it is free, and its line counts as soon as it has one.
    SearchLine sharedSearch(int level, Policy& policy) {
        std::mutex mutex;  // the open search and the budget
        OpenSearch open(policy);
        const std::uint64_t base = random_.next();
        team_->forSlices(team_->size(), team_->size(), [&](int t, int, int) {
            ThreadPart part(*this, mutex, base, t);
            Iteration iteration;
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    part.settle();
                    if (open.started == iterations_ || budget_.exhausted()) return;
                    startIteration(open, iteration);
                }
                SearchLine line = runIteration(part.worker, level - 1, iteration);
                std::lock_guard<std::mutex> lock(mutex);
                endIteration(open, std::move(line));
            }
        });
        policy = std::move(open.policy);
        return std::move(open.best);
    }

    // The level above the shared one under a time limit: its iterations (searches of the shared
    // level) open one after another, and a thread that finds every iteration of the open
    // searches started begins the next search rather than wait for the last lines of this
    // one. The new search takes this level's policy without the adaptation the search still
    // running will bring, one in a hundred; the threads never stand idle at the end of a search.
    SearchLine pipelinedSearch(int level, Policy& policy) {
        std::mutex mutex;  // everything below, and the budget
        using OpenList = std::list<OpenSearch>;
        OpenList open;
        int opened = 0;
        SearchLine best;
        const std::uint64_t base = random_.next();
        auto close = [&](typename OpenList::iterator search) {
            if (search->best.value >= best.value) best = std::move(search->best);
            adapt(policy, best);
            open.erase(search);
        };
        team_->forSlices(team_->size(), team_->size(), [&](int t, int, int) {
            ThreadPart part(*this, mutex, base, t);
            Iteration iteration;
            for (;;) {
                typename OpenList::iterator taken;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    part.settle();
                    if (budget_.exhausted()) return;
                    taken = std::find_if(open.begin(), open.end(),
                                         [&](const OpenSearch& s) { return s.started < iterations_; });
                    if (taken == open.end()) {
                        if (opened == iterations_) return;
                        ++opened;
                        taken = open.emplace(open.end(), policy);
                    }
                    startIteration(*taken, iteration);
                }
                SearchLine line = runIteration(part.worker, level - 2, iteration);
                std::lock_guard<std::mutex> lock(mutex);
                endIteration(*taken, std::move(line));
                if (taken->ended == iterations_) close(taken);
            }
        });
        // Searches the time limit cut short still count with their best lines, as they would
        // with one thread.
        while (!open.empty()) close(open.begin());
        return best;
    }

    SearchLine rollout(const Policy& policy) {
        SearchLine line;
        line.value = policyRollout(start_, tabu_, policy, objective_, random_, line);
        budget_.spend(static_cast<std::int64_t>(line.moves.size()));
        return line;
    }

    void findSteps(const SearchLine& line, LineSteps& steps) const {
        steps.line = line.moves;
        steps.legal = false;
        steps.codes.clear();
        steps.ends.clear();
        steps.played.clear();
        Board board = start_;
        RolloutMoves<Board> moves(board, nullptr);
        for (const std::uint16_t at : line.moves) {
            const int played = moves.indexOf(at);
            if (played < 0) return;  // not a line of this board
            const AllowedMoves<Board> allowed(moves, board, tabu_, static_cast<int>(steps.ends.size()));
            for (int k = 0; k < moves.count(); ++k)
                if (allowed.allows(moves[k])) steps.codes.push_back(moves[k].code);
            steps.ends.push_back(static_cast<std::uint32_t>(steps.codes.size()));
            steps.played.push_back(moves[played].code);
            moves.play(board, played);
        }
        steps.legal = true;
    }

    // Moves the policy towards the line: the weight of each move played rises, every move that
    // was allowed at that step falls by its probability. Probabilities come from the policy as
    // it was before this adaptation, so the changes are collected first and applied at the end.
    void adapt(Policy& policy, const SearchLine& line) { adapt(policy, line, steps_); }
    void adapt(Policy& policy, const SearchLine& line, LineSteps& steps) {
        if (line.moves.empty()) return;
        if (steps.line != line.moves) findSteps(line, steps);
        if (!steps.legal) return;
        changes_.clear();
        std::uint32_t begin = 0;
        for (std::size_t step = 0; step < steps.ends.size(); ++step) {
            const std::uint32_t end = steps.ends[step];
            float total = 0;
            const std::size_t first = changes_.size();
            for (std::uint32_t k = begin; k < end; ++k) {
                const float weight = policy.weight(steps.codes[k]);
                changes_.push_back({steps.codes[k], weight});  // the weight until the total is known
                total += weight;
            }
            for (std::size_t k = first; k < changes_.size(); ++k)
                changes_[k].delta = static_cast<float>(-kLearningRate * changes_[k].delta / total);
            changes_.push_back({steps.played[step], static_cast<float>(kLearningRate)});
            begin = end;
        }
        for (const Change& change : changes_) policy.addLogit(change.code, change.delta, kLogitLimit);
    }

    struct Change {
        std::uint64_t code;
        float delta;
    };
    std::vector<Change> changes_;
    LineSteps steps_;

    const Board& start_;
    int tabu_;
    const SolveObjective<Board>& objective_;
    int iterations_;
    WorkerTeam* team_;
    int batchLevel_;
    SearchRandom random_;
    SearchBudget& budget_;
};

template <class Board>
struct Adaptation<Board>::ThreadPart {
    ThreadPart(Adaptation& search, std::mutex& mutex, std::uint64_t base, int t)
        : owner(search),
          share(shareOf(search, mutex)),
          worker(search.start_, search.objective_, search.iterations_,
                 base + 0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(t + 1), share) {}

    // Counts what the thread spent since the last time in the whole budget (under the lock).
    void settle() {
        owner.budget_.spend(share.used() - spent);
        spent = share.used();
    }

    static SearchBudget shareOf(Adaptation& owner, std::mutex& mutex) {
        std::lock_guard<std::mutex> lock(mutex);
        return owner.budget_.share(1);
    }

    Adaptation& owner;
    SearchBudget share;
    Adaptation worker;
    std::int64_t spent = 0;
};

}  // namespace

template <class Board>
SearchLine policyAdaptationSearch(const Board& start, const SolveObjective<Board>& objective, int level, int iterations,
                                  std::uint64_t seed, int threads, SearchBudget& budget) {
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

template SearchLine policyAdaptationSearch(const BasicBoardRules<10, 10, kRulesGravity>&,
                                           const SolveObjective<BasicBoardRules<10, 10, kRulesGravity>>&, int, int,
                                           std::uint64_t, int, SearchBudget&);
template SearchLine policyAdaptationSearch(const BasicBoardRules<15, 15, kRulesGravity>&,
                                           const SolveObjective<BasicBoardRules<15, 15, kRulesGravity>>&, int, int,
                                           std::uint64_t, int, SearchBudget&);

}  // namespace rules
