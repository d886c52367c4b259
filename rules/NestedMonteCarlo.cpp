#include "rules/NestedMonteCarlo.h"

#include "rules/RolloutPolicy.h"

#include <algorithm>

namespace rules {
namespace {

template <class Board>
class NestedSearch {
public:
    NestedSearch(const SolveObjective<Board>& objective, int ceiling, std::uint64_t seed, SearchBudget& budget)
        : objective_(objective), ceiling_(ceiling), random_(seed), budget_(budget) {}

    // The best line found from `board` (reached with `value`), its moves counted from `board`.
    SearchLine search(int level, Board board, int value) {
        if (level == 0) {
            SearchLine line;
            line.value = tabuRollout(board, value, objective_, random_, budget_, line);
            return line;
        }
        SearchLine best;
        std::vector<std::uint16_t> played;
        typename Board::MoveList moves;
        for (;;) {
            const int count = board.listMoves(moves);
            if (count == 0) {
                const int total = value + objective_.endValue(board);
                if (total > best.value) best = SearchLine{played, total};
                break;
            }
            for (int k = 0; k < count && !budget_.exhausted() && best.value < ceiling_; ++k) {
                Board child = board;
                child.play(moves[k]);
                budget_.spend(1);
                SearchLine tail = search(level - 1, child, value + objective_.moveValue(moves[k].size));
                if (tail.value > best.value) {
                    best.value = tail.value;
                    best.moves = played;
                    best.moves.push_back(moves[k].at);
                    best.moves.insert(best.moves.end(), tail.moves.begin(), tail.moves.end());
                }
            }
            if (best.moves.size() <= played.size()) break;  // out of budget before any line
            const std::uint16_t next = best.moves[played.size()];
            for (int k = 0; k < count; ++k)
                if (moves[k].at == next) {
                    value += objective_.moveValue(moves[k].size);
                    board.play(moves[k]);
                    break;
                }
            played.push_back(next);
            if (budget_.exhausted() || best.value >= ceiling_) break;
        }
        return best;
    }

private:
    const SolveObjective<Board>& objective_;
    int ceiling_;
    SearchRandom random_;
    SearchBudget& budget_;
};

}  // namespace

template <class Board>
SearchLine nestedMonteCarloSearch(const Board& start, const SolveObjective<Board>& objective, int maxLevel,
                                  std::uint64_t seed, SearchBudget& budget) {
    SearchLine best;
    maxLevel = std::max(1, maxLevel);
    for (int run = 0; !budget.exhausted(); ++run) {
        NestedSearch<Board> search(objective, objective.ceiling(start),
                                   seed + 0x632BE59BD9B4E019ull * static_cast<std::uint64_t>(run + 1), budget);
        SearchLine line = search.search(std::min(run + 1, maxLevel), start, 0);
        if (line.betterThan(best)) best = std::move(line);
        if (!start.hasMove() || best.value >= objective.ceiling(start)) break;
    }
    return best;
}

template SearchLine nestedMonteCarloSearch(const BasicBoardRules<10, 10, kRulesGravity>&,
                                           const SolveObjective<BasicBoardRules<10, 10, kRulesGravity>>&, int,
                                           std::uint64_t, SearchBudget&);
template SearchLine nestedMonteCarloSearch(const BasicBoardRules<15, 15, kRulesGravity>&,
                                           const SolveObjective<BasicBoardRules<15, 15, kRulesGravity>>&, int,
                                           std::uint64_t, SearchBudget&);

}  // namespace rules
