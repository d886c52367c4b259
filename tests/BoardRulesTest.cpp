#include "rules/BoardRules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using rules::BasicBoardRules;
using rules::BoardRules;
using rules::groupScore;
using rules::kEmptyCell;

namespace {

// A board drawn as text: one string per row, top row first, one character per column;
// '.' is an empty cell and a digit a bead of that colour.
BoardRules drawn(const std::vector<std::string>& picture) {
    std::string digits(BoardRules::kCells, '9');
    const int rows = static_cast<int>(picture.size());
    for (int line = 0; line < rows; ++line) {
        const int row = rows - 1 - line;
        for (int col = 0; col < static_cast<int>(picture[line].size()); ++col) {
            const char ch = picture[line][col];
            digits[BoardRules::cellIndex(col, row)] = ch == '.' ? '9' : ch;
        }
    }
    auto board = BoardRules::fromDigits(digits);
    EXPECT_TRUE(board.has_value());
    return *board;
}

// The lower left corner of a board drawn back as text rows (top row first).
std::vector<std::string> picture(const BoardRules& board, int rows, int cols) {
    std::vector<std::string> lines;
    for (int row = rows - 1; row >= 0; --row) {
        std::string line;
        for (int col = 0; col < cols; ++col) {
            const int colour = board.colourAt(col, row);
            line += colour == kEmptyCell ? '.' : static_cast<char>('0' + colour);
        }
        lines.push_back(line);
    }
    return lines;
}

// A straightforward copy of the scene board's removal: mark the group by recursive search,
// let each empty cell take the first bead above it, then close each empty column from the
// right end by shifting everything to its right one place left.
template <int Cols, int Rows>
struct ReferenceBoard {
    int cell[Cols][Rows];

    int flood(int col, int row, int colour, bool (&seen)[Cols][Rows]) const {
        if (col < 0 || col >= Cols || row < 0 || row >= Rows || seen[col][row]) return 0;
        if (cell[col][row] != colour) return 0;
        seen[col][row] = true;
        return 1 + flood(col, row + 1, colour, seen) + flood(col, row - 1, colour, seen) +
               flood(col - 1, row, colour, seen) + flood(col + 1, row, colour, seen);
    }

    int press(int col, int row) {
        const int colour = cell[col][row];
        if (colour == kEmptyCell) return 0;
        bool seen[Cols][Rows] = {};
        const int size = flood(col, row, colour, seen);
        if (size < 2) return 0;
        for (int c = 0; c < Cols; ++c)
            for (int r = 0; r < Rows; ++r)
                if (seen[c][r]) cell[c][r] = kEmptyCell;
        for (int c = 0; c < Cols; ++c)
            for (int r = 0; r < Rows; ++r) {
                if (cell[c][r] != kEmptyCell) continue;
                for (int up = r + 1; up < Rows; ++up)
                    if (cell[c][up] != kEmptyCell) {
                        cell[c][r] = cell[c][up];
                        cell[c][up] = kEmptyCell;
                        break;
                    }
            }
        for (int c = Cols - 1; c >= 0; --c) {
            bool empty = true;
            for (int r = 0; r < Rows; ++r) empty = empty && cell[c][r] == kEmptyCell;
            if (!empty) continue;
            for (int from = c + 1; from < Cols; ++from)
                for (int r = 0; r < Rows; ++r) {
                    cell[from - 1][r] = cell[from][r];
                    cell[from][r] = kEmptyCell;
                }
        }
        return size;
    }

    bool anyPair() const {
        for (int c = 0; c < Cols; ++c)
            for (int r = 0; r < Rows; ++r) {
                if (cell[c][r] == kEmptyCell) continue;
                if (r + 1 < Rows && cell[c][r + 1] == cell[c][r]) return true;
                if (c + 1 < Cols && cell[c + 1][r] == cell[c][r]) return true;
            }
        return false;
    }

    std::string digits() const {
        std::string text;
        for (int c = 0; c < Cols; ++c)
            for (int r = 0; r < Rows; ++r) text += static_cast<char>('0' + cell[c][r]);
        return text;
    }
};

}  // namespace

TEST(BoardRulesLayout, ReadsAndWritesTheDigitText) {
    std::string digits;
    for (int i = 0; i < BoardRules::kCells; ++i) digits += static_cast<char>('0' + i % 10);
    auto board = BoardRules::fromDigits(digits);
    ASSERT_TRUE(board.has_value());
    EXPECT_EQ(board->toDigits(), digits);
    EXPECT_EQ(board->colourAt(0, 7), 7);  // cell 7 is column 0, row 7
    EXPECT_EQ(board->colourAt(1, 2), 2);  // cell 12
    EXPECT_EQ(board->colourAt(10, 0), kEmptyCell);
    EXPECT_EQ(board->beadCount(), 90);
    EXPECT_EQ(board->colourCount(3), 10);
}

TEST(BoardRulesLayout, RejectsTextsThatAreNotOneDigitPerCell) {
    const std::string good(100, '1');
    for (const std::string& bad :
         {std::string(99, '1'), std::string(101, '1'), std::string(), good.substr(0, 50) + "a" + good.substr(51),
          good.substr(0, 99) + "-", good.substr(0, 10) + " " + good.substr(11)}) {
        EXPECT_FALSE(BoardRules::fromDigits(bad).has_value()) << bad;
    }
    BoardRules board = *BoardRules::fromDigits(good);
    EXPECT_FALSE(board.setDigits(std::string(100, 'x')));
    EXPECT_EQ(board.toDigits(), good);
}

TEST(BoardRulesScore, GroupOfNScoresNTimesNPlusOne) {
    EXPECT_EQ(groupScore(0), 0);
    EXPECT_EQ(groupScore(1), 0);
    EXPECT_EQ(groupScore(2), 6);
    EXPECT_EQ(groupScore(3), 12);
    EXPECT_EQ(groupScore(4), 20);
    EXPECT_EQ(groupScore(10), 110);
    EXPECT_EQ(groupScore(100), 10100);
}

TEST(BoardRulesGroup, RingAroundAnotherColourIsFoundWholeAndOnce) {
    const BoardRules board = drawn({
        "111",
        "121",
        "111",
    });
    BoardRules::Group group;
    EXPECT_EQ(board.findGroup(0, 0, group), 8);
    EXPECT_EQ(group.colour, 1);
    int visited = 0;
    group.forEachCell([&](int col, int row) {
        ++visited;
        EXPECT_EQ(board.colourAt(col, row), 1);
    });
    EXPECT_EQ(visited, 8);
    EXPECT_FALSE(group.contains(1, 1));
    EXPECT_EQ(board.groupSize(1, 1), 1);
    EXPECT_EQ(board.groupSize(5, 5), 0);
    EXPECT_EQ(board.groupSize(-1, 0), 0);
}

TEST(BoardRulesGroup, EdgesOfTheBoardAreNotCrossed) {
    // Column 9 and row 9 hold one colour, column 0 another; nothing wraps between them.
    std::string digits(100, '9');
    for (int row = 0; row < 10; ++row) digits[BoardRules::cellIndex(9, row)] = '3';
    for (int row = 0; row < 10; ++row) digits[BoardRules::cellIndex(0, row)] = '4';
    digits[BoardRules::cellIndex(1, 0)] = '3';
    const BoardRules board = *BoardRules::fromDigits(digits);
    EXPECT_EQ(board.groupSize(9, 9), 10);
    EXPECT_EQ(board.groupSize(0, 9), 10);
    EXPECT_EQ(board.groupSize(1, 0), 1);
}

TEST(BoardRulesGroup, LonePressChangesNothing) {
    BoardRules board = drawn({"12", "21"});
    const std::string before = board.toDigits();
    EXPECT_EQ(board.press(0, 0), 0);
    EXPECT_EQ(board.press(7, 7), 0);
    EXPECT_EQ(board.toDigits(), before);
    EXPECT_FALSE(board.hasMove());
}

struct RemovalCase {
    const char* name;
    std::vector<std::string> before;
    int col, row;
    int removed;
    std::vector<std::string> after;
    friend void PrintTo(const RemovalCase& c, std::ostream* out) { *out << c.name; }
};

class BoardRulesRemoval : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(BoardRulesRemoval, LeavesTheLayoutOfTheSceneBoard) {
    const RemovalCase& c = GetParam();
    BoardRules board = drawn(c.before);
    EXPECT_EQ(board.press(c.col, c.row), c.removed);
    EXPECT_EQ(picture(board, static_cast<int>(c.after.size()), static_cast<int>(c.after[0].size())), c.after);
    // Nothing is left beyond the drawn corner.
    EXPECT_EQ(board.beadCount(), drawn(c.before).beadCount() - c.removed);
    EXPECT_TRUE(board.isSettled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardRulesRemoval,
    ::testing::Values(
        RemovalCase{"VerticalPairAtTheBottomOfAFullColumn",
                    {"2", "3", "4", "5", "6", "7", "8", "0", "1", "1"},
                    0,
                    0,
                    2,
                    {".", ".", "2", "3", "4", "5", "6", "7", "8", "0"}},
        RemovalCase{"MiddleOfAColumnDropsByTheGroupSize",
                    {"2", "3", "1", "1", "1", "4"},
                    0,
                    3,
                    3,
                    {".", ".", ".", "2", "3", "4"}},
        RemovalCase{"EmptyingColumnZeroShiftsEveryColumnLeft",
                    {"1234567808", "1234567808"},
                    0,
                    0,
                    2,
                    {"234567808.", "234567808."}},
        RemovalCase{
            "EmptyingColumnsOneAndThreeTogether", {"0121567808", "0111567808"}, 1, 0, 5, {"0.567808..", "02567808.."}},
        RemovalCase{"EmptyingTheLastColumnMovesNothingElse",
                    {"2345678021", "2345678021"},
                    9,
                    1,
                    2,
                    {"234567802.", "234567802."}},
        RemovalCase{
            "HorizontalGroupAcrossColumnsLetsEachFall", {"345.", "111.", "2222"}, 0, 1, 3, {"....", "345.", "2222"}},
        RemovalCase{"GapsUnderBeadsCloseEverywhereOnTheFirstRemoval",
                    // Column 0 is removed; column 2 has gaps under its beads and column 3 is
                    // empty at the start: both close although the group did not touch them.
                    {"0.3.5", "0.4.6", "0....", "0.2.8"},
                    0,
                    0,
                    4,
                    {".....", "35...", "46...", "28..."}},
        RemovalCase{"RemovingAFloatingBeadPairOverAGap", {"11", "..", "23"}, 0, 2, 2, {"..", "..", "23"}}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST(BoardRulesMoves, AnyMoveNeedsTwoJoinedBeadsOfOneColour) {
    EXPECT_TRUE(drawn({"1", "1"}).hasMove());
    EXPECT_TRUE(drawn({"11"}).hasMove());
    EXPECT_TRUE(drawn({"..........", ".........4", "........44"}).hasMove());
    EXPECT_FALSE(drawn({"121", "212", "121"}).hasMove());  // one colour kept apart
    EXPECT_FALSE(drawn({"1"}).hasMove());
    EXPECT_FALSE(BoardRules().hasMove());
    // Beads that only touch across a gap are not joined.
    EXPECT_FALSE(drawn({"1", ".", "1"}).hasMove());
}

TEST(BoardRulesMoves, ListsEveryGroupOnceByItsLowestCell) {
    // Groups: 3s (3 beads, lowest cell 0), 1s (3), 2s (4), 4s (2).
    const BoardRules board = drawn({
        "1122",
        "1322",
        "3344",
    });
    BoardRules::MoveList moves;
    const int count = board.listMoves(moves);
    ASSERT_EQ(count, 4);
    int total = 0;
    for (int k = 0; k < count; ++k) {
        BoardRules::Group group;
        EXPECT_EQ(board.findGroup(moves[k].col, moves[k].row, group), moves[k].size);
        EXPECT_EQ(group.colour, moves[k].colour);
        const int lowest = BoardRules::cellIndex(moves[k].col, moves[k].row);
        group.forEachCell([&](int col, int row) { EXPECT_GE(BoardRules::cellIndex(col, row), lowest); });
        total += moves[k].size;
    }
    EXPECT_EQ(total, 3 + 3 + 4 + 2);
    // By colour, then by lowest cell: the 1s first, lowest at (0, 1).
    EXPECT_EQ(moves[0].colour, 1);
    EXPECT_EQ(moves[0].col, 0);
    EXPECT_EQ(moves[0].row, 1);
    EXPECT_EQ(moves[2].colour, 3);
    EXPECT_EQ(moves[2].col, 0);
    EXPECT_EQ(moves[2].row, 0);
}

// Random games played on the module and on the reference copy give the same layouts, counts
// and end of play, from settled boards and from layouts with holes.
template <int Cols, int Rows>
void playAgainstReference(unsigned seed, int colours, int holePercent) {
    using Board = BasicBoardRules<Cols, Rows, rules::kRulesGravity>;
    std::mt19937 random(seed);
    std::string digits(Board::kCells, '9');
    for (char& ch : digits)
        ch = static_cast<int>(random() % 100) < holePercent ? '9' : static_cast<char>('0' + random() % colours);
    Board board = *Board::fromDigits(digits);
    ReferenceBoard<Cols, Rows> reference;
    for (int i = 0; i < Board::kCells; ++i) reference.cell[i / Rows][i % Rows] = digits[i] - '0';
    int beads = board.beadCount();
    for (int turn = 0; turn < 2000; ++turn) {
        ASSERT_EQ(board.hasMove(), reference.anyPair());
        typename Board::MoveList moves;
        const int count = board.listMoves(moves);
        ASSERT_EQ(count > 0, board.hasMove());
        if (count == 0) break;
        // Press any bead of the board, lone or not: both sides must agree on what happens.
        const int col = static_cast<int>(random() % Cols);
        const int row = static_cast<int>(random() % Rows);
        const int removed = board.press(col, row);
        ASSERT_EQ(removed, reference.press(col, row));
        beads -= removed;
        ASSERT_EQ(board.toDigits(), reference.digits()) << "seed " << seed << " turn " << turn;
        ASSERT_EQ(board.beadCount(), beads);
    }
    int counted[rules::kColourLimit] = {};
    for (int i = 0; i < Board::kCells; ++i)
        if (board.colourAtIndex(i) != kEmptyCell) ++counted[board.colourAtIndex(i)];
    for (int colour = 0; colour < rules::kColourLimit; ++colour) EXPECT_EQ(board.colourCount(colour), counted[colour]);
}

TEST(BoardRulesReference, RandomGamesMatchTheSceneAlgorithm) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        playAgainstReference<10, 10>(seed, 2 + static_cast<int>(seed % 7), static_cast<int>(seed % 4) * 10);
        playAgainstReference<15, 15>(seed, 5, static_cast<int>(seed % 3) * 5);
        playAgainstReference<7, 4>(seed, 3, 20);
    }
}
