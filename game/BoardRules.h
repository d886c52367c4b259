#pragma once
// The rules of the bead board on a plain layout of colour digits, apart from any scene:
// group search, removal with gravity and column collapse, the any-move test and the layout
// text. Fast and allocation-free, for the solver, the stage generator and the benchmarks.
//
// Layout and numbering (the same as the scene board):
//   - cell (col, row) has index col * Rows + row; col 0 is the left edge, row 0 the bottom;
//   - each cell holds a colour index 0..8, or kEmptyCell (9) when it has no bead;
//   - the layout text is one digit per cell in index order, so the first Rows digits are the
//     leftmost column from bottom to top.
//
// A removal gives exactly the layout the scene board reaches after its release sequence:
// every column is packed to the bottom keeping the order of its beads (this also closes the
// gaps a stage layout may have under beads, in every column, touched or not), and then every
// empty column is closed to the left, the occupied columns keeping their order.
//
// BasicBoardRules<Cols, Rows> serves any size up to 32 columns; BoardRules is the game's
// 10 x 10 board. Copying a board is a plain memory copy.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace lumen::game {

inline constexpr int kEmptyCell = 9;    // layout value of a cell without a bead
inline constexpr int kColourLimit = 9;  // colour indices are 0 .. kColourLimit - 1

// Points of one removed group of n beads in the stage and endless modes: each of its beads is
// worth n + 1. Zero for n < 2, which is never removed.
constexpr int groupScore(int n) { return n >= 2 ? n * (n + 1) : 0; }

template <int Cols, int Rows>
class BasicBoardRules {
    static_assert(Cols >= 1 && Cols <= 32, "columns are tracked in a 32-bit mask");
    static_assert(Rows >= 1 && Rows <= 255, "column heights are held in one byte");
    static_assert(Cols * Rows <= 65535, "cell indices are held in 16 bits");

public:
    static constexpr int kCols = Cols;
    static constexpr int kRows = Rows;
    static constexpr int kCells = Cols * Rows;
    using CellIndex = std::conditional_t<(kCells <= 256), std::uint8_t, std::uint16_t>;

    // One connected same-colour group: its colour, its size and its cells (the first `size`
    // entries of `cells`, in search order).
    struct Group {
        int colour = -1;
        int size = 0;
        std::array<CellIndex, kCells> cells;  // left uninitialised: only `size` entries are read
    };

    // One legal move: a group of two beads or more, named by its lowest cell index.
    struct Move {
        CellIndex cell = 0;
        std::uint16_t size = 0;
        std::uint8_t colour = 0;
        int col() const { return cell / Rows; }
        int row() const { return cell % Rows; }
    };

    // Room for every move of any board: each group holds at least two beads.
    using MoveList = std::array<Move, kCells / 2 + 1>;

    static constexpr int cellIndex(int col, int row) { return col * Rows + row; }
    static constexpr bool inside(int col, int row) {
        return col >= 0 && col < Cols && row >= 0 && row < Rows;
    }

    // An empty board.
    BasicBoardRules() { clear(); }

    // Reads a layout text of exactly kCells digits; nullopt for any other length or character.
    static std::optional<BasicBoardRules> fromDigits(std::string_view digits) {
        BasicBoardRules board;
        if (!board.setDigits(digits)) return std::nullopt;
        return board;
    }

    // From colour values by cell index (0..8, or kEmptyCell); false, leaving the board
    // unchanged, when a value is out of range.
    template <typename Value>
    bool setCells(const Value* values) {
        for (int i = 0; i < kCells; ++i)
            if (values[i] < 0 || values[i] > kEmptyCell) return false;
        for (int i = 0; i < kCells; ++i) cells_[i] = static_cast<std::uint8_t>(values[i]);
        recount();
        return true;
    }

    // Same as fromDigits, in place; the board is unchanged when false is returned.
    bool setDigits(std::string_view digits) {
        if (digits.size() != static_cast<std::size_t>(kCells)) return false;
        for (char ch : digits)
            if (ch < '0' || ch > '9') return false;
        for (int i = 0; i < kCells; ++i) cells_[i] = static_cast<std::uint8_t>(digits[i] - '0');
        recount();
        return true;
    }

    // The layout text, one digit per cell. writeDigits fills exactly kCells characters.
    void writeDigits(char* out) const {
        for (int i = 0; i < kCells; ++i) out[i] = static_cast<char>('0' + cells_[i]);
    }
    std::string toDigits() const {
        std::string text(kCells, '9');
        writeDigits(text.data());
        return text;
    }

    // Colour of a cell, kEmptyCell for a cell without a bead or outside the board.
    int colourAt(int col, int row) const {
        return inside(col, row) ? cells_[cellIndex(col, row)] : kEmptyCell;
    }
    int colourAtIndex(int index) const { return cells_[index]; }
    const std::uint8_t* cells() const { return cells_.data(); }

    int beadCount() const { return beads_; }
    int colourCount(int colour) const { return colourCounts_[colour]; }
    bool isCleared() const { return beads_ == 0; }
    // Columns up to the last one holding a bead, and the rows up to the top bead of a column.
    int usedColumns() const { return usedCols_; }
    int columnHeight(int col) const { return heights_[col]; }
    // True when every column is packed at the bottom and no empty column lies left of an
    // occupied one: the shape every removal leaves.
    bool isSettled() const { return settled_; }

    // The group holding (col, row): its size, 0 for an empty cell or a cell outside the
    // board, 1 for a bead without a same-coloured neighbour.
    int findGroup(int col, int row, Group& group) const {
        group.size = 0;
        group.colour = -1;
        if (!inside(col, row)) return 0;
        return findGroupAt(cellIndex(col, row), group);
    }
    int findGroupAt(int index, Group& group) const {
        group.size = 0;
        group.colour = -1;
        const int colour = cells_[index];
        if (colour == kEmptyCell) return 0;
        group.colour = colour;
        Visited visited{};
        mark(visited, index);
        group.cells[0] = static_cast<CellIndex>(index);
        int count = 1;
        for (int next = 0; next < count; ++next) {
            const int at = group.cells[next];
            const int col = at / Rows;
            const int row = at % Rows;
            visitNeighbour(row + 1 < Rows, at + 1, colour, visited, group, count);
            visitNeighbour(row > 0, at - 1, colour, visited, group, count);
            visitNeighbour(col > 0, at - Rows, colour, visited, group, count);
            visitNeighbour(col + 1 < Cols, at + Rows, colour, visited, group, count);
        }
        group.size = count;
        return count;
    }
    int groupSize(int col, int row) const {
        Group group;
        return findGroup(col, row, group);
    }

    // Any two joined beads of one colour left?
    bool hasMove() const {
        for (int col = 0; col < usedCols_; ++col) {
            const int height = heights_[col];
            const int rightHeight = col + 1 < usedCols_ ? heights_[col + 1] : 0;
            const std::uint8_t* column = &cells_[col * Rows];
            for (int row = 0; row < height; ++row) {
                const int colour = column[row];
                if (colour == kEmptyCell) continue;
                if (row + 1 < height && column[row + 1] == colour) return true;
                if (row < rightHeight && column[row + Rows] == colour) return true;
            }
        }
        return false;
    }

    // Every legal move, in order of their lowest cells; returns how many were written.
    int listMoves(MoveList& moves) const {
        Visited visited{};
        Group group;
        int count = 0;
        for (int col = 0; col < usedCols_; ++col) {
            const int height = heights_[col];
            const int rightHeight = col + 1 < usedCols_ ? heights_[col + 1] : 0;
            for (int row = 0; row < height; ++row) {
                const int index = col * Rows + row;
                const int colour = cells_[index];
                if (colour == kEmptyCell || isMarked(visited, index)) continue;
                // A group's lowest cell always has its partner above it or to its right.
                const bool joined = (row + 1 < height && cells_[index + 1] == colour) ||
                                    (row < rightHeight && cells_[index + Rows] == colour);
                if (!joined) continue;
                const int size = floodMark(index, colour, visited, group);
                moves[count++] = Move{static_cast<CellIndex>(index), static_cast<std::uint16_t>(size),
                                      static_cast<std::uint8_t>(colour)};
            }
        }
        return count;
    }

    // Removes a group found on this board if it holds two beads or more, then lets the beads
    // fall and closes empty columns. Returns the number of beads removed (0: nothing changed).
    int remove(const Group& group) {
        if (group.size < 2) return 0;
        std::uint32_t touched = 0;
        for (int k = 0; k < group.size; ++k) {
            const int index = group.cells[k];
            cells_[index] = kEmptyCell;
            touched |= 1u << (index / Rows);
        }
        beads_ -= group.size;
        colourCounts_[group.colour] -= group.size;
        settle(touched);
        return group.size;
    }

    // The press and release of the bead in (col, row): removes its group when it holds two
    // beads or more. Returns the number of beads removed, 0 when nothing changed.
    int press(int col, int row) {
        Group group;
        if (findGroup(col, row, group) < 2) return 0;
        return remove(group);
    }
    int pressAt(int index) {
        Group group;
        if (findGroupAt(index, group) < 2) return 0;
        return remove(group);
    }

    // 64-bit digest of the layout, for telling positions apart in searches.
    std::uint64_t hash() const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        int i = 0;
        for (; i + 8 <= kCells; i += 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, &cells_[i], 8);
            h = mix(h ^ chunk);
        }
        std::uint64_t tail = 0;
        if (i < kCells) std::memcpy(&tail, &cells_[i], static_cast<std::size_t>(kCells - i));
        return mix(h ^ tail ^ static_cast<std::uint64_t>(kCells));
    }

    friend bool operator==(const BasicBoardRules& a, const BasicBoardRules& b) {
        return a.cells_ == b.cells_;
    }

private:
    using Visited = std::array<std::uint64_t, (kCells + 63) / 64>;

    static void mark(Visited& visited, int index) { visited[index >> 6] |= 1ull << (index & 63); }
    static bool isMarked(const Visited& visited, int index) {
        return (visited[index >> 6] >> (index & 63)) & 1u;
    }
    static std::uint64_t mix(std::uint64_t x) {
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        x *= 0x94D049BB133111EBull;
        return x ^ (x >> 32);
    }

    void visitNeighbour(bool exists, int index, int colour, Visited& visited, Group& group,
                        int& count) const {
        if (!exists || cells_[index] != colour || isMarked(visited, index)) return;
        mark(visited, index);
        group.cells[count++] = static_cast<CellIndex>(index);
    }

    // Flood fill that only marks cells (the group's cells go to scratch); returns the size.
    int floodMark(int start, int colour, Visited& visited, Group& scratch) const {
        mark(visited, start);
        scratch.cells[0] = static_cast<CellIndex>(start);
        int count = 1;
        for (int next = 0; next < count; ++next) {
            const int at = scratch.cells[next];
            const int col = at / Rows;
            const int row = at % Rows;
            visitNeighbour(row + 1 < Rows, at + 1, colour, visited, scratch, count);
            visitNeighbour(row > 0, at - 1, colour, visited, scratch, count);
            visitNeighbour(col > 0, at - Rows, colour, visited, scratch, count);
            visitNeighbour(col + 1 < Cols, at + Rows, colour, visited, scratch, count);
        }
        return count;
    }

    void clear() {
        cells_.fill(kEmptyCell);
        recount();
    }

    // Rebuilds the counts, extents and the settled flag from the cells.
    void recount() {
        beads_ = 0;
        colourCounts_.fill(0);
        usedCols_ = 0;
        settled_ = true;
        bool emptyColumnSeen = false;
        for (int col = 0; col < Cols; ++col) {
            int height = 0;
            bool gap = false;
            for (int row = 0; row < Rows; ++row) {
                const int colour = cells_[cellIndex(col, row)];
                if (colour == kEmptyCell) {
                    gap = true;
                    continue;
                }
                if (gap) settled_ = false;
                height = row + 1;
                ++beads_;
                ++colourCounts_[colour];
            }
            heights_[col] = static_cast<std::uint8_t>(height);
            if (height == 0) {
                emptyColumnSeen = true;
            } else {
                if (emptyColumnSeen) settled_ = false;
                usedCols_ = static_cast<std::uint8_t>(col + 1);
            }
        }
    }

    // Gravity then collapse. On a settled board only the touched columns can change; the first
    // removal from an unsettled layout packs every column.
    void settle(std::uint32_t touched) {
        if (!settled_) touched = Cols >= 32 ? ~0u : (1u << Cols) - 1u;
        bool columnEmptied = !settled_;
        for (int col = 0; col < Cols; ++col) {
            if (!((touched >> col) & 1u)) continue;
            packColumn(col);
            if (heights_[col] == 0) columnEmptied = true;
        }
        if (columnEmptied) closeEmptyColumns();
        settled_ = true;
    }

    void packColumn(int col) {
        std::uint8_t* column = &cells_[col * Rows];
        const int height = heights_[col];  // the top bead's row + 1, gaps below it included
        int write = 0;
        for (int row = 0; row < height; ++row)
            if (column[row] != kEmptyCell) column[write++] = column[row];
        for (int row = write; row < height; ++row) column[row] = kEmptyCell;
        heights_[col] = static_cast<std::uint8_t>(write);
    }

    void closeEmptyColumns() {
        const int used = usedCols_;
        int write = 0;
        for (int col = 0; col < used; ++col) {
            if (heights_[col] == 0) continue;
            if (write != col) {
                std::memcpy(&cells_[write * Rows], &cells_[col * Rows], Rows);
                heights_[write] = heights_[col];
            }
            ++write;
        }
        for (int col = write; col < used; ++col) {
            std::memset(&cells_[col * Rows], kEmptyCell, Rows);
            heights_[col] = 0;
        }
        usedCols_ = static_cast<std::uint8_t>(write);
    }

    std::array<std::uint8_t, kCells> cells_;
    std::array<std::uint8_t, Cols> heights_;
    std::array<std::uint16_t, kColourLimit> colourCounts_;
    std::uint16_t beads_ = 0;
    std::uint8_t usedCols_ = 0;
    bool settled_ = true;
};

// The game's board.
using BoardRules = BasicBoardRules<10, 10>;

extern template class BasicBoardRules<10, 10>;
extern template class BasicBoardRules<15, 15>;

}  // namespace lumen::game
