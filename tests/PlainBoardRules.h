#pragma once
// The board rules as first written: a byte per cell beside the colour masks, columns packed cell
// by cell. Kept as the reference the bit-plane rules (rules/BoardRules.h) are checked against and
// measured by; nothing in the game or the solver uses it.
#include "rules/BoardRules.h"

namespace rules {

template <int Cols, int Rows>
class PlainBoardRules {
    static_assert(Cols >= 1 && Cols <= 32, "columns are tracked in a 32-bit mask");
    static_assert(Rows >= 1 && Rows <= 63, "a column and its spare bit fit one 64-bit word");

    // The searches work on one bit mask per colour. Column c takes bits c * kStride .. + Rows - 1;
    // the spare bit above each column stays clear, so that a shift by one never carries a
    // bead into the next column and no search needs a bounds test.
    static constexpr int kStride = Rows + 1;
    static constexpr int kWords = (Cols * kStride + 63) / 64;

public:
    static constexpr int kCols = Cols;
    static constexpr int kRows = Rows;
    static constexpr int kCells = Cols * Rows;

    using Mask = CellBits<kWords>;
    // A place on the board as the searches use it (its bit in the masks).
    using Position = std::uint16_t;

    static constexpr int cellIndex(int col, int row) { return col * Rows + row; }
    static constexpr bool inside(int col, int row) { return col >= 0 && col < Cols && row >= 0 && row < Rows; }
    static constexpr Position positionOf(int col, int row) { return static_cast<Position>(col * kStride + row); }
    static constexpr int colOf(Position at) { return at / kStride; }
    static constexpr int rowOf(Position at) { return at % kStride; }

    // One connected same-colour group: its colour, its size and its cells. A default Group is
    // meant to be filled by findGroup; its cells are unset until then.
    struct Group {
        int colour = -1;
        int size = 0;
        Mask cells;
        bool contains(int col, int row) const { return inside(col, row) && cells.test(positionOf(col, row)); }
        // Calls visit(col, row) for each cell, in cell-index order.
        template <typename Visit>
        void forEachCell(Visit visit) const {
            cells.forEachBit(
                [&](int bit) { visit(colOf(static_cast<Position>(bit)), rowOf(static_cast<Position>(bit))); });
        }
    };

    // One legal move: a group of two beads or more, named by its lowest cell (the first of the
    // group in cell-index order). Pressing any cell of the group plays the same move.
    struct Move : Group {
        Position at = 0;
        std::uint8_t col = 0;
        std::uint8_t row = 0;
    };

    // Room for every move of any board: each group holds at least two beads.
    using MoveList = std::array<Move, kCells / 2 + 1>;

    // An empty board.
    PlainBoardRules() { clear(); }

    // Reads a layout text of exactly kCells digits; nullopt for any other length or character.
    static std::optional<PlainBoardRules> fromDigits(std::string_view digits) {
        PlainBoardRules board;
        if (!board.setDigits(digits)) return std::nullopt;
        return board;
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
    int colourAt(int col, int row) const { return inside(col, row) ? cells_[cellIndex(col, row)] : kEmptyCell; }
    int colourAtIndex(int index) const { return cells_[index]; }
    const std::uint8_t* cells() const { return cells_.data(); }
    // The cells holding one colour, as search positions.
    const Mask& colourMask(int colour) const { return masks_[colour]; }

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
        group.cells = Mask{};
        if (!inside(col, row)) return 0;
        return findGroupAt(positionOf(col, row), group);
    }
    int findGroupAt(Position at, Group& group) const {
        const int colour = cells_[cellIndex(colOf(at), rowOf(at))];
        group.colour = colour == kEmptyCell ? -1 : colour;
        group.cells = Mask{};
        group.size = 0;
        if (colour == kEmptyCell) return 0;
        group.cells = flood(Mask::bit(at), masks_[colour]);
        group.size = group.cells.count();
        return group.size;
    }
    int groupSize(int col, int row) const {
        Group group;
        return findGroup(col, row, group);
    }

    // Any two joined beads of one colour left?
    bool hasMove() const {
        for (int colour = 0; colour < kColourLimit; ++colour) {
            if (colourCounts_[colour] < 2) continue;
            const Mask& m = masks_[colour];
            if (m.intersects(m.template shiftDown<1>() | m.template shiftDown<kStride>())) return true;
        }
        return false;
    }

    // Every bead that belongs to a group of two or more (pressing any of them removes a group).
    Mask movableBeads() const {
        Mask movable{};
        for (int colour = 0; colour < kColourLimit; ++colour) {
            if (colourCounts_[colour] < 2) continue;
            const Mask& m = masks_[colour];
            movable = movable | (m & neighbours(m));
        }
        return movable;
    }

    // Every legal move, by colour and within a colour by lowest cell; returns how many were
    // written.
    int listMoves(MoveList& moves) const {
        int count = 0;
        for (int colour = 0; colour < kColourLimit; ++colour) {
            if (colourCounts_[colour] < 2) continue;
            const Mask& m = masks_[colour];
            Mask joined = m & joinedCells(m);
            while (joined.any()) {
                const Position at = static_cast<Position>(joined.lowest());
                Move& move = moves[count++];
                move.cells = flood(Mask::bit(at), m);
                move.colour = colour;
                move.size = move.cells.count();
                move.at = at;
                move.col = static_cast<std::uint8_t>(colOf(at));
                move.row = static_cast<std::uint8_t>(rowOf(at));
                joined = joined.without(move.cells);
            }
        }
        return count;
    }

    // Removes a group found on this board if it holds two beads or more, then lets the beads
    // fall and closes empty columns. Returns the number of beads removed (0: nothing changed).
    int remove(const Group& group) {
        if (group.size < 2) return 0;
        std::uint32_t touched = 0;
        group.cells.forEachBit([&](int bit) {
            const int col = bit / kStride;
            cells_[cellIndex(col, bit % kStride)] = kEmptyCell;
            touched |= 1u << col;
        });
        masks_[group.colour] = masks_[group.colour].without(group.cells);
        beads_ = static_cast<std::uint16_t>(beads_ - group.size);
        colourCounts_[group.colour] = static_cast<std::uint16_t>(colourCounts_[group.colour] - group.size);
        settle(touched);
        return group.size;
    }

    // The press and release of the bead in (col, row): removes its group when it holds two
    // beads or more. Returns the number of beads removed, 0 when nothing changed.
    int press(int col, int row) {
        if (!inside(col, row)) return 0;
        return pressAt(positionOf(col, row));
    }
    int pressAt(Position at) {
        Group group;
        if (findGroupAt(at, group) < 2) return 0;
        return remove(group);
    }
    // Plays a move listed for this very board (by listMoves, with no change since); same as
    // pressing its cell, without searching the group again.
    int play(const Move& move) { return remove(move); }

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
        return mix(h ^ tail);
    }

    friend bool operator==(const PlainBoardRules& a, const PlainBoardRules& b) { return a.cells_ == b.cells_; }

private:
    // The bits of each column, and of all columns left of each column.
    struct ColumnMasks {
        std::array<Mask, Cols> column;
        std::array<Mask, Cols> below;
        constexpr ColumnMasks() {
            for (int col = 0; col < Cols; ++col) {
                column[col] = Mask::range(col * kStride, Rows);
                below[col] = Mask::range(0, col * kStride);
            }
        }
    };
    static constexpr ColumnMasks kColumnMasks{};

    static std::uint64_t mix(std::uint64_t x) {
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        x *= 0x94D049BB133111EBull;
        return x ^ (x >> 32);
    }

    // Cells of m with a neighbour in m, found from below and from the left only: a group's
    // lowest cell always has its partner above it or to its right.
    static Mask joinedCells(const Mask& m) { return m.template shiftDown<1>() | m.template shiftDown<kStride>(); }

    static Mask neighbours(const Mask& g) {
        return g.template shiftUp<1>() | g.template shiftDown<1>() | g.template shiftUp<kStride>() |
               g.template shiftDown<kStride>();
    }

    // The part of `area` connected to `seed`. The spare bits above the columns and the bits
    // past the last column are never in `area`, so the shifts need no edge masks.
    static Mask flood(Mask seed, const Mask& area) {
        for (;;) {
            const Mask grown = (seed | neighbours(seed)) & area;
            if (grown == seed) return seed;
            seed = grown;
        }
    }

    void clear() {
        cells_.fill(kEmptyCell);
        recount();
    }

    // Rebuilds masks, counts, extents and the settled flag from the cells.
    void recount() {
        for (Mask& m : masks_) m = Mask{};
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
                masks_[colour].set(positionOf(col, row));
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
    // removal from an unsettled layout packs every column and closes every empty one.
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

    // Packs one column's beads to the bottom, in the cells and in the masks.
    void packColumn(int col) {
        std::uint8_t* column = &cells_[cellIndex(col, 0)];
        const int height = heights_[col];  // the top bead's row + 1, gaps below it included
        const Mask& columnBits = kColumnMasks.column[col];
        for (int colour = 0; colour < kColourLimit; ++colour)
            if (masks_[colour].intersects(columnBits)) masks_[colour] = masks_[colour].without(columnBits);
        int write = 0;
        for (int row = 0; row < height; ++row) {
            const std::uint8_t colour = column[row];
            if (colour == kEmptyCell) continue;
            masks_[colour].set(positionOf(col, write));
            column[write++] = colour;
        }
        for (int row = write; row < height; ++row) column[row] = kEmptyCell;
        heights_[col] = static_cast<std::uint8_t>(write);
    }

    void closeEmptyColumns() {
        const int used = usedCols_;
        // Masks: drop each empty column from the right end, moving the bits above it down.
        for (int col = used - 1; col >= 0; --col) {
            if (heights_[col] != 0) continue;
            const Mask& below = kColumnMasks.below[col];
            for (int colour = 0; colour < kColourLimit; ++colour) {
                if (colourCounts_[colour] == 0) continue;
                Mask& m = masks_[colour];
                m = (m & below) | m.template shiftDown<kStride>().without(below);
            }
        }
        int write = 0;
        for (int col = 0; col < used; ++col) {
            if (heights_[col] == 0) continue;
            if (write != col) {
                std::memcpy(&cells_[cellIndex(write, 0)], &cells_[cellIndex(col, 0)], Rows);
                heights_[write] = heights_[col];
            }
            ++write;
        }
        for (int col = write; col < used; ++col) {
            std::memset(&cells_[cellIndex(col, 0)], kEmptyCell, Rows);
            heights_[col] = 0;
        }
        usedCols_ = static_cast<std::uint8_t>(write);
    }

    std::array<std::uint8_t, kCells> cells_;
    std::array<Mask, kColourLimit> masks_;
    std::array<std::uint8_t, Cols> heights_;
    std::array<std::uint16_t, kColourLimit> colourCounts_;
    std::uint16_t beads_ = 0;
    std::uint8_t usedCols_ = 0;
    bool settled_ = true;
};

}  // namespace rules
