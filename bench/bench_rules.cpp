// Speed of the pure board rules on random boards of five colours, single-threaded: moves (list the
// legal moves, remove one at random) and complete random playouts, on the game's 10 x 10 board and
// on the 15 x 15 board of the classic benchmark. Each is measured on the bit-plane rules (with the
// BMI2 gather where the build has it, and on the portable path) and on the plain rules they
// replaced (tests/PlainBoardRules.h), so that the ratio is read off one run.
#include "rules/BoardRules.h"
#include "rules/RolloutPolicy.h"
#include "tests/PlainBoardRules.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

using rules::BasicBoardRules;
using rules::Gravity;
using rules::kRulesGravity;
using rules::PlainBoardRules;

namespace {

constexpr int kColours = 5;

template <class Board>
std::vector<Board> randomBoards(int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Board> boards;
    for (int n = 0; n < count; ++n) {
        std::uint8_t cells[Board::kCells];
        for (auto& cell : cells) cell = static_cast<std::uint8_t>(random() % kColours);
        Board board;
        board.setCells(cells);
        boards.push_back(board);
    }
    return boards;
}

// A small fast generator, so that drawing moves does not dominate what is measured.
struct XorShift {
    std::uint64_t state;
    std::uint32_t below(std::uint32_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(((state >> 32) * bound) >> 32);
    }
};

// Plays one random legal move; false when none is left. The move list is kept by the caller,
// as a search would keep it, rather than built afresh for each move.
template <class Board>
bool playRandomMove(Board& board, XorShift& random, typename Board::MoveList& moves) {
    const int count = board.listMoves(moves);
    if (count == 0) return false;
    board.play(moves[random.below(static_cast<std::uint32_t>(count))]);
    return true;
}

template <class Board>
void BM_RandomMoves(benchmark::State& state) {
    const auto boards = randomBoards<Board>(256, 7);
    XorShift random{0x1234567ull};
    std::size_t next = 0;
    Board board = boards[0];
    std::int64_t moves = 0;
    typename Board::MoveList list;
    for (auto _ : state) {
        if (!playRandomMove(board, random, list)) {
            board = boards[++next % boards.size()];
            continue;
        }
        ++moves;
    }
    benchmark::DoNotOptimize(board);
    state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}

// Plays whole random games on a cycle of boards; playOne(board, random) makes one move and
// returns false when none is left.
template <class Board, class PlayOne>
void runPlayouts(benchmark::State& state, PlayOne playOne) {
    const auto boards = randomBoards<Board>(256, 11);
    XorShift random{0x9876543ull};
    std::size_t next = 0;
    std::int64_t playouts = 0, moves = 0;
    for (auto _ : state) {
        Board board = boards[next++ % boards.size()];
        while (playOne(board, random)) ++moves;
        benchmark::DoNotOptimize(board);
        ++playouts;
    }
    state.counters["playouts_per_s"] = benchmark::Counter(static_cast<double>(playouts), benchmark::Counter::kIsRate);
    state.counters["moves_per_playout"] = static_cast<double>(moves) / static_cast<double>(playouts);
}

// Uniform over the legal moves, from the full list at every step.
template <class Board>
void BM_RandomPlayouts(benchmark::State& state) {
    typename Board::MoveList list;
    runPlayouts<Board>(state, [&list](Board& board, XorShift& random) { return playRandomMove(board, random, list); });
}

// The automatic player's rule: a uniformly drawn bead among those that belong to a group, so
// that a group is chosen in proportion to its size.
template <class Board>
void BM_RandomBeadPlayouts(benchmark::State& state) {
    runPlayouts<Board>(state, [](Board& board, XorShift& random) {
        const typename Board::Mask movable = board.movableBeads();
        const int count = movable.count();
        if (count == 0) return false;
        const int bit = movable.nth(static_cast<int>(random.below(static_cast<std::uint32_t>(count))));
        board.pressAt(static_cast<typename Board::Position>(bit));
        return true;
    });
}

// Uniform over groups again, without listing them: a drawn bead's group of n beads is kept
// with probability 2 / n, which cancels the bias towards large groups. The rollouts of the
// Monte-Carlo searches draw their moves this way.
template <class Board>
void BM_RandomGroupPlayoutsBySampling(benchmark::State& state) {
    typename Board::Group group;
    runPlayouts<Board>(state, [&group](Board& board, XorShift& random) {
        const typename Board::Mask movable = board.movableBeads();
        const int count = movable.count();
        if (count == 0) return false;
        do {
            const int bit = movable.nth(static_cast<int>(random.below(static_cast<std::uint32_t>(count))));
            board.findGroupAt(static_cast<typename Board::Position>(bit), group);
        } while (random.below(static_cast<std::uint32_t>(group.size)) >= 2);
        board.remove(group);
        return true;
    });
}

// The solver's own rollouts on the classic rule, each a whole game from a full board. The policy
// rollout of nested rollout policy adaptation draws each move in proportion to its weight (all
// equal here, as at the start of a search) from the move list kept up to date move by move; the
// tabu rollout of nested Monte-Carlo search draws groups by sampling beads. Both leave the colour
// with the most beads for last.
template <class Board>
void runSolverRollouts(benchmark::State& state, bool policy) {
    const auto boards = randomBoards<Board>(256, 19);
    const rules::SolveObjective<Board> objective{rules::SolveGoal::Classic};
    const rules::PolicyTable uniform;  // every move weighs 1
    rules::SearchRandom random(23);
    rules::SearchBudget budget(0, 0);
    rules::SearchLine line;
    line.moves.reserve(Board::kCells);
    std::size_t next = 0;
    std::int64_t playouts = 0, moves = 0;
    for (auto _ : state) {
        const Board& board = boards[next++ % boards.size()];
        line.moves.clear();
        const int tabu = rules::tabuColour(board);
        const int value = policy ? rules::policyRollout(board, tabu, uniform, objective, random, line)
                                 : rules::tabuRollout(board, 0, objective, random, budget, line);
        benchmark::DoNotOptimize(value);
        moves += static_cast<std::int64_t>(line.moves.size());
        ++playouts;
    }
    state.counters["playouts_per_s"] = benchmark::Counter(static_cast<double>(playouts), benchmark::Counter::kIsRate);
    state.counters["moves_per_playout"] = static_cast<double>(moves) / static_cast<double>(playouts);
}
template <class Board>
void BM_PolicyRollouts(benchmark::State& state) {
    runSolverRollouts<Board>(state, true);
}
template <class Board>
void BM_TabuRollouts(benchmark::State& state) {
    runSolverRollouts<Board>(state, false);
}

template <class Board>
void BM_ListMovesOnFullBoard(benchmark::State& state) {
    const auto boards = randomBoards<Board>(256, 13);
    std::size_t next = 0;
    typename Board::MoveList moves;
    for (auto _ : state) benchmark::DoNotOptimize(boards[next++ % boards.size()].listMoves(moves));
}

template <class Board>
void BM_HasMoveOnFullBoard(benchmark::State& state) {
    const auto boards = randomBoards<Board>(256, 17);
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(boards[next++ % boards.size()].hasMove());
}

using Bits10 = BasicBoardRules<10, 10, kRulesGravity>;
using Bits15 = BasicBoardRules<15, 15, kRulesGravity>;
using Portable10 = BasicBoardRules<10, 10, Gravity::Portable>;  // the game's
using Portable15 = BasicBoardRules<15, 15, Gravity::Portable>;
using Plain10 = PlainBoardRules<10, 10>;
using Plain15 = PlainBoardRules<15, 15>;

#define LUMEN_RULES_BENCH(name)           \
    BENCHMARK_TEMPLATE(name, Bits10);     \
    BENCHMARK_TEMPLATE(name, Portable10); \
    BENCHMARK_TEMPLATE(name, Plain10);    \
    BENCHMARK_TEMPLATE(name, Bits15);     \
    BENCHMARK_TEMPLATE(name, Portable15); \
    BENCHMARK_TEMPLATE(name, Plain15)

LUMEN_RULES_BENCH(BM_RandomMoves);
LUMEN_RULES_BENCH(BM_RandomPlayouts);
LUMEN_RULES_BENCH(BM_RandomBeadPlayouts);
LUMEN_RULES_BENCH(BM_RandomGroupPlayoutsBySampling);
BENCHMARK_TEMPLATE(BM_PolicyRollouts, Bits10);
BENCHMARK_TEMPLATE(BM_PolicyRollouts, Bits15);
BENCHMARK_TEMPLATE(BM_PolicyRollouts, Portable15);
BENCHMARK_TEMPLATE(BM_TabuRollouts, Bits10);
BENCHMARK_TEMPLATE(BM_TabuRollouts, Bits15);
BENCHMARK_TEMPLATE(BM_TabuRollouts, Portable15);
LUMEN_RULES_BENCH(BM_ListMovesOnFullBoard);
LUMEN_RULES_BENCH(BM_HasMoveOnFullBoard);

}  // namespace

int main(int argc, char** argv) {
    benchmark::AddCustomContext("bit_gather", kRulesGravity == Gravity::BitGather ? "BMI2 pext/pdep" : "portable");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
