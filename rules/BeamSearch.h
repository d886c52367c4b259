#pragma once
// Beam search over lines of play: all positions one move deeper than the beam are generated,
// equal positions (same layout, by hash) are merged keeping the best way to reach them, and the
// `width` best by the objective's guide go on. Every finished line is kept if it beats the best.
#include "rules/SearchBudget.h"
#include "rules/SearchLine.h"
#include "rules/SolveObjective.h"

namespace rules {

// One beam of the given width. Expansion is split over `threads` with a result that does not
// depend on the thread count. Stops early (keeping the best line found so far) when the budget
// runs out.
template <class Board>
SearchLine beamSearch(const Board& start, const SolveObjective<Board>& objective, int width, int threads,
                      SearchBudget& budget);

// Beams of doubling width, then beams sized to what is left, until the budget is spent. Returns
// the best line of all of them.
template <class Board>
SearchLine iteratedBeamSearch(const Board& start, const SolveObjective<Board>& objective, int threads,
                              SearchBudget& budget);

}  // namespace rules
