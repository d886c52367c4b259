#pragma once
// Nested Monte-Carlo search: at each step of a line, every move is tried and scored by a search
// one level lower (level 0 is a tabu-colour random rollout), the best line seen so far is kept,
// and its next move is played.
#include "rules/SearchBudget.h"
#include "rules/SearchLine.h"
#include "rules/SolveObjective.h"

#include <cstdint>

namespace rules {

// Runs searches of rising level (1, 2, then repeated at `maxLevel`) with seeds derived from
// `seed` until the budget is spent; returns the best line. Single-threaded and deterministic
// under an effort budget.
template <class Board>
SearchLine nestedMonteCarloSearch(const Board& start, const SolveObjective<Board>& objective, int maxLevel,
                                  std::uint64_t seed, SearchBudget& budget);

}  // namespace rules
