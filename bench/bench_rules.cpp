// Speed of the pure board rules on 10 x 10 boards of five colours, single-threaded:
// moves (list the legal moves, remove one at random) and complete random playouts.
#include "rules/BoardRules.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

using lumen::game::BoardRules;

namespace {

constexpr int kColours = 5;

std::vector<BoardRules> randomBoards(int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<BoardRules> boards;
    for (int n = 0; n < count; ++n) {
        std::uint8_t cells[BoardRules::kCells];
        for (auto& cell : cells) cell = static_cast<std::uint8_t>(random() % kColours);
        BoardRules board;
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
bool playRandomMove(BoardRules& board, XorShift& random, BoardRules::MoveList& moves) {
    const int count = board.listMoves(moves);
    if (count == 0) return false;
    board.play(moves[random.below(static_cast<std::uint32_t>(count))]);
    return true;
}

void BM_RandomMoves(benchmark::State& state) {
    const auto boards = randomBoards(256, 7);
    XorShift random{0x1234567ull};
    std::size_t next = 0;
    BoardRules board = boards[0];
    std::int64_t moves = 0;
    BoardRules::MoveList list;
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
BENCHMARK(BM_RandomMoves);

// Plays whole random games on a cycle of boards; playOne(board, random) makes one move and
// returns false when none is left.
template <class PlayOne>
void runPlayouts(benchmark::State& state, PlayOne playOne) {
    const auto boards = randomBoards(256, 11);
    XorShift random{0x9876543ull};
    std::size_t next = 0;
    std::int64_t playouts = 0, moves = 0;
    for (auto _ : state) {
        BoardRules board = boards[next++ % boards.size()];
        while (playOne(board, random)) ++moves;
        benchmark::DoNotOptimize(board);
        ++playouts;
    }
    state.counters["playouts_per_s"] = benchmark::Counter(static_cast<double>(playouts), benchmark::Counter::kIsRate);
    state.counters["moves_per_playout"] = static_cast<double>(moves) / static_cast<double>(playouts);
}

void BM_RandomPlayouts(benchmark::State& state) {
    BoardRules::MoveList list;
    runPlayouts(state, [&list](BoardRules& board, XorShift& random) { return playRandomMove(board, random, list); });
}
BENCHMARK(BM_RandomPlayouts);

// The automatic player's rule: a uniformly drawn bead among those that belong to a group, so
// that a group is chosen in proportion to its size.
void BM_RandomBeadPlayouts(benchmark::State& state) {
    runPlayouts(state, [](BoardRules& board, XorShift& random) {
        const BoardRules::Mask movable = board.movableBeads();
        const int count = movable.count();
        if (count == 0) return false;
        const int bit = movable.nth(static_cast<int>(random.below(static_cast<std::uint32_t>(count))));
        board.pressAt(static_cast<BoardRules::Position>(bit));
        return true;
    });
}
BENCHMARK(BM_RandomBeadPlayouts);

// Uniform over groups again, without listing them: a drawn bead's group of n beads is kept
// with probability 2 / n, which cancels the bias towards large groups.
void BM_RandomGroupPlayoutsBySampling(benchmark::State& state) {
    BoardRules::Group group;
    runPlayouts(state, [&group](BoardRules& board, XorShift& random) {
        const BoardRules::Mask movable = board.movableBeads();
        const int count = movable.count();
        if (count == 0) return false;
        do {
            const int bit = movable.nth(static_cast<int>(random.below(static_cast<std::uint32_t>(count))));
            board.findGroupAt(static_cast<BoardRules::Position>(bit), group);
        } while (random.below(static_cast<std::uint32_t>(group.size)) >= 2);
        board.remove(group);
        return true;
    });
}
BENCHMARK(BM_RandomGroupPlayoutsBySampling);

void BM_ListMovesOnFullBoard(benchmark::State& state) {
    const auto boards = randomBoards(256, 13);
    std::size_t next = 0;
    BoardRules::MoveList moves;
    for (auto _ : state) benchmark::DoNotOptimize(boards[next++ % boards.size()].listMoves(moves));
}
BENCHMARK(BM_ListMovesOnFullBoard);

void BM_HasMoveOnFullBoard(benchmark::State& state) {
    const auto boards = randomBoards(256, 17);
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(boards[next++ % boards.size()].hasMove());
}
BENCHMARK(BM_HasMoveOnFullBoard);

}  // namespace

BENCHMARK_MAIN();
