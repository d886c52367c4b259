// The bit-plane rules against the plain rules they replaced (tests/PlainBoardRules.h): a million
// random moves in all (optimised builds), on the game's board, the classic 15 x 15 board and an odd small size, from
// full boards and from stage-like layouts with holes, on the BMI2 path where the build has it and
// on the portable path. After every move both sides must show the same layout, counts, moves and
// end of play; and the move list the policy rollouts keep up to date against the full list.
#include "rules/BoardRules.h"
#include "rules/RolloutPolicy.h"
#include "tests/PlainBoardRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using rules::BasicBoardRules;
using rules::Gravity;
using rules::kColourLimit;
using rules::kRulesGravity;
using rules::PlainBoardRules;

namespace {

// The bits of one column of a colour mask, row 0 lowest.
template <class Board>
std::uint64_t columnBits(const Board& board, int colour, int col) {
    const auto& words = board.colourMask(colour).word;
    const int first = Board::positionOf(col, 0);
    std::uint64_t bits = words[first / 64] >> (first % 64);
    if (first % 64 != 0 && first / 64 + 1 < static_cast<int>(words.size()))
        bits |= words[first / 64 + 1] << (64 - first % 64);
    return bits & ((1ull << Board::kRows) - 1);
}

template <class Bits, class Plain>
::testing::AssertionResult sameBoard(const Bits& bits, const Plain& plain) {
    // Column by column and colour by colour (the layouts' masks differ in their spacing); the
    // digit texts only to show a difference.
    for (int colour = 0; colour < kColourLimit; ++colour)
        for (int col = 0; col < Bits::kCols; ++col)
            if (columnBits(bits, colour, col) != columnBits(plain, colour, col))
                return ::testing::AssertionFailure() << bits.toDigits() << "\n  plain: " << plain.toDigits();
    if (bits.beadCount() != plain.beadCount() || bits.hasMove() != plain.hasMove() ||
        bits.isSettled() != plain.isSettled() || bits.usedColumns() != plain.usedColumns())
        return ::testing::AssertionFailure() << "counts, moves left, settled flag or used columns differ";
    for (int colour = 0; colour < kColourLimit; ++colour)
        if (bits.colourCount(colour) != plain.colourCount(colour))
            return ::testing::AssertionFailure() << "count of colour " << colour;
    for (int col = 0; col < Bits::kCols; ++col)
        if (bits.columnHeight(col) != plain.columnHeight(col))
            return ::testing::AssertionFailure() << "height of column " << col;
    if (bits.movableBeads().count() != plain.movableBeads().count())
        return ::testing::AssertionFailure() << "movable beads";
    return ::testing::AssertionSuccess();
}

template <class Bits, class Plain>
::testing::AssertionResult sameMoves(const Bits& bits, const Plain& plain) {
    typename Bits::MoveList a;
    typename Plain::MoveList b;
    const int count = bits.listMoves(a);
    if (count != plain.listMoves(b)) return ::testing::AssertionFailure() << "number of moves";
    for (int k = 0; k < count; ++k)
        if (a[k].col != b[k].col || a[k].row != b[k].row || a[k].size != b[k].size || a[k].colour != b[k].colour)
            return ::testing::AssertionFailure() << "move " << k;
    return ::testing::AssertionSuccess();
}

// A random layout of 2 to 8 colours; every other game has up to 40% holes.
std::string randomLayout(std::mt19937_64& random, int cells, int game) {
    const int colours = 2 + static_cast<int>(random() % 7);
    const int holes = game % 2 == 0 ? 0 : static_cast<int>(random() % 40);
    std::string digits(static_cast<std::size_t>(cells), '9');
    for (char& ch : digits)
        if (static_cast<int>(random() % 100) >= holes) ch = static_cast<char>('0' + random() % colours);
    return digits;
}

// Plays random games on both until `moves` moves are made; returns the moves made. Every other
// game starts from a layout with holes; presses are of any cell, so lone beads and empty cells
// are pressed too. Half the moves are played from the move list, half by pressing a cell.
template <int Cols, int Rows, Gravity Fall>
long playBoth(unsigned seed, long moves) {
    using Bits = BasicBoardRules<Cols, Rows, Fall>;
    using Plain = PlainBoardRules<Cols, Rows>;
    std::mt19937_64 random(seed);
    long made = 0;
    for (int game = 0; made < moves; ++game) {
        const std::string digits = randomLayout(random, Bits::kCells, game);
        Bits bits = *Bits::fromDigits(digits);
        Plain plain = *Plain::fromDigits(digits);
        EXPECT_TRUE(sameBoard(bits, plain)) << "start of game " << game << " seed " << seed;
        for (int turn = 0; made < moves; ++turn) {
            if (turn % 4 == 0) {
                EXPECT_TRUE(sameMoves(bits, plain)) << "game " << game << " turn " << turn;
            }
            typename Plain::MoveList list;
            const int count = plain.listMoves(list);
            if (count == 0) break;
            int col, row;
            if (turn % 2 == 0) {
                const auto& move = list[random() % static_cast<unsigned>(count)];
                col = move.col;
                row = move.row;
            } else {
                col = static_cast<int>(random() % Cols);
                row = static_cast<int>(random() % Rows);
            }
            const int removed = bits.press(col, row);
            if (removed != plain.press(col, row)) {
                ADD_FAILURE() << "press " << col << "," << row << " game " << game << " turn " << turn;
                return made;
            }
            ++made;
            if (!sameBoard(bits, plain)) {
                ADD_FAILURE() << "after " << col << "," << row << " game " << game << " turn " << turn << ": "
                              << sameBoard(bits, plain).message();
                return made;
            }
        }
    }
    return made;
}

// A million moves in all, most of them on the two sizes the game and the benchmarks use; a tenth
// of that in unoptimised builds (the sanitizer runs), where a move costs fifty times as much.
#if defined(__OPTIMIZE__)
constexpr long kScale = 10;
#else
constexpr long kScale = 1;
#endif
constexpr long kMovesPerMainCase = 20'000 * kScale;
constexpr long kMovesPerSmallCase = 7'500 * kScale;
constexpr long kMovesPerTallCase = 2'500 * kScale;

TEST(BoardBitPlanes, GameBoardMatchesThePlainRules) {
    EXPECT_EQ((playBoth<10, 10, Gravity::Portable>(1, kMovesPerMainCase)), kMovesPerMainCase);
    EXPECT_EQ((playBoth<10, 10, kRulesGravity>(2, kMovesPerMainCase)), kMovesPerMainCase);
}

TEST(BoardBitPlanes, ClassicBoardMatchesThePlainRules) {
    EXPECT_EQ((playBoth<15, 15, Gravity::Portable>(3, kMovesPerMainCase)), kMovesPerMainCase);
    EXPECT_EQ((playBoth<15, 15, kRulesGravity>(4, kMovesPerMainCase)), kMovesPerMainCase);
}

TEST(BoardBitPlanes, OddSizesMatchThePlainRules) {
    EXPECT_EQ((playBoth<7, 4, Gravity::Portable>(5, kMovesPerSmallCase)), kMovesPerSmallCase);
    EXPECT_EQ((playBoth<7, 4, kRulesGravity>(6, kMovesPerSmallCase)), kMovesPerSmallCase);
    EXPECT_EQ((playBoth<20, 31, Gravity::Portable>(7, kMovesPerTallCase)), kMovesPerTallCase);
    EXPECT_EQ((playBoth<20, 31, kRulesGravity>(8, kMovesPerTallCase)), kMovesPerTallCase);
}

// The move list the policy rollouts keep up to date from move to move, against the plain rules'
// full list after every move: the same groups (colour, lowest cell, size, every cell), each with
// the policy code of its cells. Returns the moves made.
template <int Cols, int Rows, Gravity Fall>
long playRolloutMoves(unsigned seed, long moves) {
    using Bits = BasicBoardRules<Cols, Rows, Fall>;
    using Plain = PlainBoardRules<Cols, Rows>;
    using Key = std::tuple<int, int, int, int>;  // colour, col, row, size
    const rules::PolicyTable policy;             // every move weighs 1
    std::mt19937_64 random(seed);
    long made = 0;
    for (int game = 0; made < moves; ++game) {
        const std::string digits = randomLayout(random, Bits::kCells, game);
        Bits bits = *Bits::fromDigits(digits);
        Plain plain = *Plain::fromDigits(digits);
        rules::RolloutMoves<Bits> kept(bits, &policy);
        for (int turn = 0; made < moves; ++turn) {
            typename Plain::MoveList list;
            const int count = plain.listMoves(list);
            std::vector<Key> expected, actual;
            for (int k = 0; k < count; ++k)
                expected.emplace_back(list[k].colour, list[k].col, list[k].row, list[k].size);
            for (int k = 0; k < kept.count(); ++k) {
                const auto at = static_cast<typename Bits::Position>(kept[k].at);
                actual.emplace_back(kept[k].colour, Bits::colOf(at), Bits::rowOf(at), kept[k].size);
                typename Bits::Group group;
                bits.findGroupAt(at, group);
                if (!(group.cells == kept[k].cells) || kept[k].code != rules::policyCode(group.colour, group.cells)) {
                    ADD_FAILURE() << "cells or code of a kept move, game " << game << " turn " << turn;
                    return made;
                }
            }
            std::sort(expected.begin(), expected.end());
            std::sort(actual.begin(), actual.end());
            if (expected != actual) {
                ADD_FAILURE() << "moves differ, game " << game << " turn " << turn << ": " << bits.toDigits();
                return made;
            }
            if (count == 0) break;
            const int pick = static_cast<int>(random() % static_cast<unsigned>(count));
            const auto at = static_cast<typename Bits::Position>(kept[pick].at);
            const int removed = kept.play(bits, pick);
            if (removed != plain.press(Bits::colOf(at), Bits::rowOf(at)) || !sameBoard(bits, plain)) {
                ADD_FAILURE() << "after playing a kept move, game " << game << " turn " << turn;
                return made;
            }
            // A search keeps wide sets of boards packed; unpacked, a board is the one it was.
            const Bits unpacked = Bits::fromPacked(bits.packed());
            if (!(unpacked == bits) || unpacked.hash() != bits.hash() || !sameBoard(unpacked, plain)) {
                ADD_FAILURE() << "packed and unpacked, game " << game << " turn " << turn << ": " << bits.toDigits();
                return made;
            }
            ++made;
        }
    }
    return made;
}

TEST(BoardBitPlanes, RolloutMoveListMatchesThePlainRules) {
    EXPECT_EQ((playRolloutMoves<10, 10, kRulesGravity>(11, kMovesPerMainCase)), kMovesPerMainCase);
    EXPECT_EQ((playRolloutMoves<15, 15, kRulesGravity>(12, kMovesPerMainCase)), kMovesPerMainCase);
    EXPECT_EQ((playRolloutMoves<15, 15, Gravity::Portable>(13, kMovesPerSmallCase)), kMovesPerSmallCase);
    EXPECT_EQ((playRolloutMoves<7, 4, kRulesGravity>(14, kMovesPerSmallCase)), kMovesPerSmallCase);
    EXPECT_EQ((playRolloutMoves<20, 31, Gravity::Portable>(15, kMovesPerTallCase)), kMovesPerTallCase);
}

}  // namespace
