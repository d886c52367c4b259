#pragma once
// Nested rollout policy adaptation: rollouts draw moves with probabilities from a learnt
// policy (a weight per move code), and each level adapts its policy towards the best line it
// has seen, handing a copy to the level below.
#include "rules/SearchBudget.h"
#include "rules/SearchLine.h"
#include "rules/SolveObjective.h"

#include <cstdint>

namespace rules {

// Runs level-`level` searches of `iterations` steps per level with seeds derived from `seed`
// until the budget is spent; returns the best line. Rollouts leave out the colour with the most
// beads while other moves exist. With `threads` > 1 the threads share the iterations of level 2
// (level 1 for a level-1 search), each starting from the policy one thread would have had unless a
// line still running beats the best; under a time limit they run side by side without waiting, under
// an effort budget a batch at a time, merged in thread order, so that the result is the same for
// a given thread count.
template <class Board>
SearchLine policyAdaptationSearch(const Board& start, const SolveObjective<Board>& objective, int level, int iterations,
                                  std::uint64_t seed, int threads, SearchBudget& budget);

}  // namespace rules
