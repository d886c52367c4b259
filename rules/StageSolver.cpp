#include "rules/StageSolver.h"

#include "rules/BeamSearch.h"
#include "rules/NestedMonteCarlo.h"
#include "rules/ParallelFor.h"
#include "rules/PolicyAdaptation.h"
#include "rules/SearchBudget.h"

#include <algorithm>
#include <thread>

namespace rules {
namespace {

// Independent searches, one per thread, each on its share of the budget and its own seed; the
// best line wins, the lowest thread on a tie.
template <class Board, typename Search>
SearchLine rootParallel(int threads, std::uint64_t seed, SearchBudget& budget, Search search) {
    std::vector<SearchLine> lines(static_cast<std::size_t>(threads));
    std::vector<SearchBudget> shares(static_cast<std::size_t>(threads), budget.share(threads));
    parallelFor(threads, threads, [&](int begin, int end, int) {
        for (int t = begin; t < end; ++t)
            lines[t] = search(seed + 0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(t), shares[t]);
    });
    SearchLine best;
    for (int t = 0; t < threads; ++t) {
        budget.spend(shares[t].used());
        if (lines[t].betterThan(best)) best = std::move(lines[t]);
    }
    return best;
}

// NRPA level for the classic rule, as measured on the seeded classic set (bench/bench_solver.cpp):
// level 3 up to a few seconds (or positions) per board, level 4 beyond. The threads share the
// iterations of one search, so what counts is the processor time of all of them: T threads for
// t seconds search as far as one thread for T x t.
int classicLevel(const SearchBudget& budget, int threads) {
    const bool longTime = budget.limitedByTime() && budget.secondsLeft() * std::max(1, threads) >= 4;
    const bool muchEffort = budget.limitedByEffort() && budget.remaining() >= 4'000'000;
    return longTime || (!budget.limitedByTime() && muchEffort) ? 4 : 3;
}

template <class Board>
SearchLine runMethod(const Board& start, const SolveObjective<Board>& objective, const SolveOptions& options,
                     int threads, SearchBudget& budget) {
    SolveMethod method = options.method;
    int level = options.level;
    if (method == SolveMethod::Auto) {
        switch (options.goal) {
            case SolveGoal::Score: method = SolveMethod::Beam; break;
            case SolveGoal::Beads: method = SolveMethod::NestedMonteCarlo; break;
            case SolveGoal::Classic:
                method = SolveMethod::PolicyAdaptation;
                level = classicLevel(budget, threads);
                break;
        }
    }
    switch (method) {
        case SolveMethod::Auto:
        case SolveMethod::Beam:
            return options.beamWidth > 0 ? beamSearch(start, objective, options.beamWidth, threads, budget)
                                         : iteratedBeamSearch(start, objective, threads, budget);
        case SolveMethod::NestedMonteCarlo:
            return rootParallel<Board>(threads, options.seed, budget, [&](std::uint64_t seed, SearchBudget& share) {
                return nestedMonteCarloSearch(start, objective, level, seed, share);
            });
        case SolveMethod::PolicyAdaptation:
            return policyAdaptationSearch(start, objective, level, options.iterations, options.seed, threads, budget);
    }
    return SearchLine{};
}

}  // namespace

int solverThreads(int requested) {
    if (requested > 0) return requested;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

template <class Board>
SolveResult solveBoard(const Board& start, const SolveOptions& options) {
    const SolveObjective<Board> objective{options.goal};
    SearchBudget budget(options.effort, options.seconds);
    // A fixed-width beam ends on its own; every other search needs some limit.
    if (options.effort <= 0 && options.seconds <= 0 && !(options.method == SolveMethod::Beam && options.beamWidth > 0))
        budget = SearchBudget(1'000'000, 0);
    const SearchLine line = runMethod(start, objective, options, solverThreads(options.threads), budget);

    // The search names moves by its own cell positions; report them as (col, row) and take the
    // figures from a replay through the rules, so that they are true of the moves reported.
    SolveResult result;
    result.effortUsed = budget.used();
    for (const std::uint16_t at : line.moves) {
        const auto position = static_cast<typename Board::Position>(at);
        result.moves.push_back(SolvedMove{Board::colOf(position), Board::rowOf(position)});
    }
    const LineReplay replay = replayLine(start, result.moves);
    result.score = replay.score;
    result.beadsCleared = replay.beadsCleared;
    result.classicScore = replay.classicScore;
    result.boardCleared = replay.boardCleared;
    result.value = replay.valueFor(options.goal);
    return result;
}

template <class Board>
LineReplay replayLine(Board board, const std::vector<SolvedMove>& moves) {
    LineReplay replay;
    for (const SolvedMove& move : moves) {
        const int removed = board.press(move.col, move.row);
        if (removed == 0) {
            replay.legal = false;
            break;
        }
        replay.score += groupScore(removed);
        replay.beadsCleared += removed;
        replay.classicScore += (removed - 2) * (removed - 2);
    }
    replay.boardCleared = board.isCleared();
    if (replay.boardCleared) replay.classicScore += 1000;
    replay.finished = replay.legal && !board.hasMove();
    return replay;
}

template SolveResult solveBoard(const BasicBoardRules<10, 10, kRulesGravity>&, const SolveOptions&);
template SolveResult solveBoard(const BasicBoardRules<15, 15, kRulesGravity>&, const SolveOptions&);
template LineReplay replayLine(BasicBoardRules<10, 10, kRulesGravity>, const std::vector<SolvedMove>&);
template LineReplay replayLine(BasicBoardRules<15, 15, kRulesGravity>, const std::vector<SolvedMove>&);

}  // namespace rules
