/*
 * Advises by searching the current board afresh and letting the result compete with what remains
 * of the line advised before. The winner is stored with the board it starts from, ready for the
 * next call. The returned reference is to that stored line, so a later call changes what it shows.
 */
#include "rules/PlayAdvisor.h"

#include "rules/BoardRules.h"

#include <optional>

namespace rules {

namespace {

// The part of `line` (played from `start`) that is left once the board is `now`, if it ever is.
std::optional<std::vector<SolvedMove>> restOfLine(const std::string& start, const std::vector<SolvedMove>& line,
                                                  const BoardRules& now) {
    auto board = BoardRules::fromDigits(start);
    if (!board) return std::nullopt;
    // Compares before pressing, so k is the number of presses already made: two made of five
    // leaves the last three.
    for (std::size_t k = 0;; ++k) {
        if (*board == now) return std::vector<SolvedMove>(line.begin() + static_cast<std::ptrdiff_t>(k), line.end());
        if (k == line.size() || board->press(line[k].col, line[k].row) < 2) return std::nullopt;
    }
}

}  // namespace

const std::vector<SolvedMove>& PlayAdvisor::lineFrom(const std::vector<int>& cells) {
    BoardRules board;
    if (cells.size() != static_cast<std::size_t>(BoardRules::kCells) || !board.setCells(cells.data()) ||
        !board.hasMove()) {
        forget();
        return line_;
    }
    SolveOptions options;
    options.goal = goal_;
    options.threads = 1;
    options.effort = effort_;
    SolveResult searched = solveBoard(board, options);
    std::vector<SolvedMove> best = std::move(searched.moves);
    // Both candidates are valued by the same replay from this board, so they compare fairly.
    int bestValue = replayLine(board, best).valueFor(goal_);
    if (!lineStart_.empty()) {
        if (auto rest = restOfLine(lineStart_, line_, board)) {
            const LineReplay replay = replayLine(board, *rest);
            if (replay.legal && !rest->empty() && replay.valueFor(goal_) >= bestValue) {
                best = std::move(*rest);
                bestValue = replay.valueFor(goal_);
            }
        }
    }
    // Start and line must change together, since the next call replays one from the other.
    lineStart_ = board.toDigits();
    line_ = std::move(best);
    value_ = bestValue;
    return line_;
}

void PlayAdvisor::forget() {
    lineStart_.clear();
    line_.clear();
    value_ = 0;
}

}  // namespace rules
