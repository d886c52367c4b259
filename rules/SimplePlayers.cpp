#include "rules/SimplePlayers.h"

#include "rules/RolloutPolicy.h"
#include "rules/SearchBudget.h"

namespace rules {
namespace {

template <class Board>
SolveResult resultOf(const Board& start, std::vector<SolvedMove> moves, SolveGoal goal, std::int64_t effort) {
    SolveResult result;
    const LineReplay replay = replayLine(start, moves);
    result.moves = std::move(moves);
    result.score = replay.score;
    result.beadsCleared = replay.beadsCleared;
    result.classicScore = replay.classicScore;
    result.boardCleared = replay.boardCleared;
    result.value = replay.valueFor(goal);
    result.effortUsed = effort;
    return result;
}

}  // namespace

template <class Board>
SolveResult greedyPlay(const Board& start, SolveGoal goal) {
    Board board = start;
    typename Board::MoveList moves;
    std::vector<SolvedMove> line;
    for (int count; (count = board.listMoves(moves)) > 0;) {
        int pick = 0;
        for (int k = 1; k < count; ++k)
            if (moves[k].size > moves[pick].size) pick = k;
        line.push_back(SolvedMove{moves[pick].col, moves[pick].row});
        board.play(moves[pick]);
    }
    const auto effort = static_cast<std::int64_t>(line.size());
    return resultOf(start, std::move(line), goal, effort);
}

template <class Board>
RandomPlayResult randomPlay(const Board& start, SolveGoal goal, std::uint64_t seed, std::int64_t effort,
                            double seconds) {
    const SolveObjective<Board> objective{goal};
    SearchBudget budget(effort, seconds);
    SearchRandom random(seed);
    RandomPlayResult result;
    SearchLine best;
    double total = 0;
    typename Board::MoveList moves;
    do {
        Board board = start;
        SearchLine line;
        int value = 0;
        for (int count; (count = board.listMoves(moves)) > 0;) {
            const auto& move = moves[random.below(static_cast<std::uint32_t>(count))];
            value += objective.moveValue(move.size);
            line.moves.push_back(move.at);
            board.play(move);
            budget.spend(1);
        }
        line.value = value + objective.endValue(board);
        total += line.value;
        ++result.games;
        if (line.betterThan(best)) best = std::move(line);
    } while (!budget.exhausted() && start.hasMove());
    std::vector<SolvedMove> bestMoves;
    for (const std::uint16_t at : best.moves) {
        const auto position = static_cast<typename Board::Position>(at);
        bestMoves.push_back(SolvedMove{Board::colOf(position), Board::rowOf(position)});
    }
    result.best = resultOf(start, std::move(bestMoves), goal, budget.used());
    result.meanValue = total / result.games;
    return result;
}

template SolveResult greedyPlay(const BasicBoardRules<10, 10, kRulesGravity>&, SolveGoal);
template SolveResult greedyPlay(const BasicBoardRules<15, 15, kRulesGravity>&, SolveGoal);
template RandomPlayResult randomPlay(const BasicBoardRules<10, 10, kRulesGravity>&, SolveGoal, std::uint64_t,
                                     std::int64_t, double);
template RandomPlayResult randomPlay(const BasicBoardRules<15, 15, kRulesGravity>&, SolveGoal, std::uint64_t,
                                     std::int64_t, double);

}  // namespace rules
