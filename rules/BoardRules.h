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
// BasicBoardRules<Cols, Rows, Gravity> serves any size up to 32 x 63. A board is a small value, a
// bit plane per colour and the counts; copying it is a plain memory copy, and nothing allocates.
// Groups are found by a bit-parallel flood fill. How beads fall is a template argument, so that
// the two ways are two types with two names: Gravity::BitGather gathers each plane's kept bits and
// scatters them to the bottom of their columns (BMI2 pext / pdep, for code built with
// LUMEN_RULES_CPU_FLAGS), Gravity::Portable moves them one hole at a time (any x86-64).
// BoardRules is the 10 x 10 board of the rules library, the solver and the tools (the bit gather
// in a build for BMI2); PortableBoardRules is the game's own view of the same board.
//
// Typical use:
//   auto board = BoardRules::fromDigits(stage.beaddata);   // nullopt unless 100 digits
//   int removed = board->press(col, row);                  // 0 when the group is below 2
//   int points = groupScore(removed);                      // removed * (removed + 1)
//   bool over = !board->hasMove();
//   std::string layout = board->toDigits();
#include "rules/CellBits.h"
#include "rules/LayoutCells.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#if defined(__BMI2__)
#include <immintrin.h>
#endif

namespace rules {

// Points of one removed group of n beads in the stage and endless modes: each of its beads is
// worth n + 1. Zero for n < 2, which is never removed.
constexpr int groupScore(int n) { return n >= 2 ? n * (n + 1) : 0; }

// How the beads above the removed ones fall.
enum class Gravity {
    Portable,   // one hole at a time, on any x86-64
    BitGather,  // the BMI2 bit gather and scatter (pext, pdep)
};

// The gravity of the rules library: the bit gather when the build is made for BMI2. The switch is
// set for the whole build (not per file, as the compiler's own __BMI2__ is), so every file agrees
// on it and on BoardRules.
#if defined(LUMEN_RULES_BMI2)
inline constexpr Gravity kRulesGravity = Gravity::BitGather;
#else
inline constexpr Gravity kRulesGravity = Gravity::Portable;
#endif

template <int Cols, int Rows, Gravity Fall>
class BasicBoardRules {
    static_assert(Cols >= 1 && Cols <= 32, "columns are tracked in a 32-bit mask");
    static_assert(Rows >= 1 && Rows <= 63, "a column and its spare bit fit one 64-bit word");
    static_assert(Fall == Gravity::Portable || kRulesGravity == Gravity::BitGather,
                  "the bit gather needs a build for BMI2");

    // The board is one bit plane per colour. Column c takes bits c * kStride .. + Rows - 1, a
    // power-of-two lane, so that no column straddles two words: gravity works word by word. The
    // spare bits above each column stay clear, so that a shift by one never carries a bead into
    // the next column and no search needs a bounds test.
    static constexpr int kStride = Rows < 16 ? 16 : Rows < 32 ? 32 : 64;
    static constexpr int kLanes = 64 / kStride;  // columns per word
    static constexpr int kWords = (Cols + kLanes - 1) / kLanes;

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
    BasicBoardRules() { clear(); }

    // Reads a layout text of exactly kCells digits; nullopt for any other length or character.
    static std::optional<BasicBoardRules> fromDigits(std::string_view digits) {
        BasicBoardRules board;
        if (!board.setDigits(digits)) return std::nullopt;
        return board;
    }

    // Same as fromDigits, in place; the board is unchanged when false is returned.
    bool setDigits(std::string_view digits) {
        if (digits.size() != static_cast<std::size_t>(kCells)) return false;
        for (char ch : digits)
            if (ch < '0' || ch > '9') return false;
        clear();
        for (int i = 0; i < kCells; ++i) place(i, digits[i] - '0');
        recount();
        return true;
    }

    // From colour values by cell index (0..8, or kEmptyCell); false, leaving the board
    // unchanged, when a value is out of range.
    template <typename Value>
    bool setCells(const Value* values) {
        for (int i = 0; i < kCells; ++i)
            if (values[i] < 0 || values[i] > kEmptyCell) return false;
        clear();
        for (int i = 0; i < kCells; ++i) place(i, static_cast<int>(values[i]));
        recount();
        return true;
    }

    // The layout text, one digit per cell. writeDigits fills exactly kCells characters.
    void writeDigits(char* out) const {
        for (int col = 0; col < Cols; ++col)
            for (int row = 0; row < Rows; ++row)
                out[cellIndex(col, row)] = static_cast<char>('0' + colourOfBit(positionOf(col, row)));
    }
    std::string toDigits() const {
        std::string text(kCells, '9');
        writeDigits(text.data());
        return text;
    }

    // The board in half the room or less (a cell in four bits, by cell index), for searches that
    // keep many boards and play on few of them at a time.
    using Packed = std::array<std::uint8_t, (kCells + 1) / 2>;
    Packed packed() const {
        Packed out;
        out.fill(static_cast<std::uint8_t>(kEmptyCell | kEmptyCell << 4));
        for (int colour = 0; colour < colourSlots_; ++colour)
            masks_[colour].forEachBit([&](int bit) {
                const int index = cellIndex(colOf(static_cast<Position>(bit)), rowOf(static_cast<Position>(bit)));
                std::uint8_t& pair = out[index >> 1];
                const int shift = (index & 1) * 4;
                pair = static_cast<std::uint8_t>((pair & ~(0xF << shift)) | colour << shift);
            });
        return out;
    }
    static BasicBoardRules fromPacked(const Packed& cells) {
        BasicBoardRules board;
        for (int i = 0; i < kCells; ++i) board.place(i, (cells[i >> 1] >> ((i & 1) * 4)) & 0xF);
        board.recount();
        return board;
    }

    // Colour of a cell, kEmptyCell for a cell without a bead or outside the board.
    int colourAt(int col, int row) const { return inside(col, row) ? colourOfBit(positionOf(col, row)) : kEmptyCell; }
    int colourAtIndex(int index) const { return colourAt(index / Rows, index % Rows); }
    // The cells holding one colour, as search positions.
    const Mask& colourMask(int colour) const { return masks_[colour]; }
    // The cells holding a bead.
    Mask occupied() const {
        Mask all{};
        for (int colour = 0; colour < colourSlots_; ++colour)
            if (colourCounts_[colour] != 0) all = all | masks_[colour];
        return all;
    }

    int beadCount() const { return beads_; }
    int colourCount(int colour) const { return colourCounts_[colour]; }
    bool isCleared() const { return beads_ == 0; }
    // Columns up to the last one holding a bead, and the rows up to the top bead of a column.
    int usedColumns() const { return usedColumnsOf(occupied()); }
    int columnHeight(int col) const {
        const std::uint64_t lane = laneOf(occupied(), col);
        return lane == 0 ? 0 : 64 - std::countl_zero(lane);
    }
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
        const int colour = colourOfBit(at);
        group.colour = colour == kEmptyCell ? -1 : colour;
        group.cells = Mask{};
        group.size = 0;
        if (colour == kEmptyCell) return 0;
        group.cells = flood(Mask::bit(at), masks_[colour]);
        group.size = group.cells.count();
        return group.size;
    }
    // The same for a cell known to hold `colour`, without looking its colour up.
    int findGroupOfColour(Position at, int colour, Group& group) const {
        group.colour = colour;
        group.cells = flood(Mask::bit(at), masks_[colour]);
        group.size = group.cells.count();
        return group.size;
    }
    // Where removing `group` (found on this board) may change the groups: the cells whose
    // content may change (in each column it touches, every cell from its lowest removed cell
    // up; every cell from the first column it empties on; every cell when the board is not
    // settled) and their neighbours. A group of the board after the removal that meets none of
    // these cells was a group before it, of the same cells, and the other way round.
    Mask removalReach(const Group& group) const {
        if (!settled_) return Mask::from(0);
        const Mask all = occupied();
        Mask moved{};
        for (int w = 0; w < kWords; ++w) {
            for (std::uint64_t left = group.cells.word[w]; left != 0;) {
                const int bit = std::countr_zero(left);
                const int lane = bit / kStride;
                left &= ~laneMask(lane);
                if ((all.word[w] & laneMask(lane) & ~group.cells.word[w]) == 0) {
                    // This column and all right of it move; the one left of it is their neighbour.
                    const int first = w * 64 + lane * kStride;
                    return moved | neighbours(moved) | Mask::from(first >= kStride ? first - kStride : 0);
                }
                moved.word[w] |= laneMask(lane) & (~0ull << bit);
            }
        }
        return moved | neighbours(moved);
    }
    int groupSize(int col, int row) const {
        Group group;
        return findGroup(col, row, group);
    }

    // Any two joined beads of one colour left?
    bool hasMove() const {
        for (int colour = 0; colour < colourSlots_; ++colour) {
            if (colourCounts_[colour] < 2) continue;
            const Mask& m = masks_[colour];
            if (m.intersects(joinedCells(m))) return true;
        }
        return false;
    }

    // Every bead that belongs to a group of two or more (pressing any of them removes a group).
    Mask movableBeads() const {
        Mask movable{};
        for (int colour = 0; colour < colourSlots_; ++colour) {
            if (colourCounts_[colour] < 2) continue;
            const Mask& m = masks_[colour];
            movable = movable | (m & neighbours(m));
        }
        return movable;
    }
    // The same for one colour.
    Mask movableBeads(int colour) const {
        if (colourCounts_[colour] < 2) return Mask{};
        const Mask& m = masks_[colour];
        return m & neighbours(m);
    }

    // Every legal move, by colour and within a colour by lowest cell; returns how many were
    // written.
    int listMoves(MoveList& moves) const {
        int count = 0;
        for (int colour = 0; colour < colourSlots_; ++colour) {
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
        masks_[group.colour] = masks_[group.colour].without(group.cells);
        beads_ = static_cast<std::uint16_t>(beads_ - group.size);
        colourCounts_[group.colour] = static_cast<std::uint16_t>(colourCounts_[group.colour] - group.size);
        if (!settled_) {
            settleLayout();
            return group.size;
        }
        // On a settled board the holes are exactly the removed cells, and a column empties
        // exactly when its bottom bead went.
        std::uint64_t emptied = 0;
        for (int w = 0; w < kWords; ++w) {
            const std::uint64_t holes = group.cells.word[w];
            if (holes == 0) continue;
            emptied |= dropIntoHoles(w, holes) ? 1ull << w : 0;
        }
        if (emptied != 0) closeEmptyColumns();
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
        for (int colour = 0; colour < colourSlots_; ++colour) {
            if (colourCounts_[colour] == 0) continue;
            h = mix(h ^ static_cast<std::uint64_t>(colour + 1));
            for (std::uint64_t word : masks_[colour].word) h = mix(h ^ word);
        }
        return h;
    }

    friend bool operator==(const BasicBoardRules& a, const BasicBoardRules& b) { return a.masks_ == b.masks_; }

private:
    static constexpr std::uint64_t kLaneBits = (1ull << Rows) - 1;
    static constexpr std::uint64_t laneMask(int lane) { return kLaneBits << (lane * kStride); }
    static std::uint64_t laneOf(const Mask& m, int col) {
        return (m.word[col / kLanes] >> ((col % kLanes) * kStride)) & kLaneBits;
    }

    static std::uint64_t mix(std::uint64_t x) {
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        x *= 0x94D049BB133111EBull;
        return x ^ (x >> 32);
    }

    int colourOfBit(int bit) const {
        for (int colour = 0; colour < colourSlots_; ++colour)
            if (colourCounts_[colour] != 0 && masks_[colour].test(bit)) return colour;
        return kEmptyCell;
    }

    // Cells of m with a neighbour in m, found from below and from the left only: a group's
    // lowest cell always has its partner above it or to its right.
    // (No column straddles two words and the spare bit above each column is clear, so the
    // shifts along a column stay within their word.)
    static Mask joinedCells(const Mask& m) { return m.wordsDownOne() | m.template shiftDown<kStride>(); }

    static Mask neighbours(const Mask& g) {
        Mask around;
#pragma GCC unroll 8
        for (int k = 0; k < kWords; ++k) {
            const std::uint64_t w = g.word[k];
            std::uint64_t near = (w << 1) | (w >> 1);
            if constexpr (kStride < 64) {
                near |= (w << kStride) | (w >> kStride);
                if (k > 0) near |= g.word[k - 1] >> (64 - kStride);
                if (k + 1 < kWords) near |= g.word[k + 1] << (64 - kStride);
            } else {
                if (k > 0) near |= g.word[k - 1];
                if (k + 1 < kWords) near |= g.word[k + 1];
            }
            around.word[k] = near;
        }
        return around;
    }

    // The part of `area` connected to `seed`. The spare bits above the columns and the bits
    // past the last column are never in `area`, so the shifts need no edge masks.
    static Mask flood(Mask seed, const Mask& area) {
        // Word by word on plain words, so that the set stays in registers: a cell's neighbours
        // across a word boundary are in the column next to it in the neighbouring word.
        Mask cells = seed;
        for (;;) {
            Mask grown;
            std::uint64_t changed = 0;
#pragma GCC unroll 8
            for (int k = 0; k < kWords; ++k) {
                const std::uint64_t w = cells.word[k];
                std::uint64_t reached = w | (w << 1) | (w >> 1);
                if constexpr (kStride < 64) {
                    reached |= (w << kStride) | (w >> kStride);
                    if (k > 0) reached |= cells.word[k - 1] >> (64 - kStride);
                    if (k + 1 < kWords) reached |= cells.word[k + 1] << (64 - kStride);
                } else {
                    if (k > 0) reached |= cells.word[k - 1];
                    if (k + 1 < kWords) reached |= cells.word[k + 1];
                }
                reached &= area.word[k];
                changed |= reached ^ w;
                grown.word[k] = reached;
            }
            if (changed == 0) return cells;
            cells = grown;
        }
    }

    void clear() {
        for (Mask& m : masks_) m = Mask{};
        colourCounts_.fill(0);
        beads_ = 0;
        colourSlots_ = 0;
        settled_ = true;
    }

    void place(int index, int colour) {
        if (colour != kEmptyCell) masks_[colour].set(positionOf(index / Rows, index % Rows));
    }

    // Rebuilds the counts and the settled flag from the planes.
    void recount() {
        beads_ = 0;
        colourSlots_ = 0;
        for (int colour = 0; colour < kColourLimit; ++colour) {
            colourCounts_[colour] = static_cast<std::uint16_t>(masks_[colour].count());
            beads_ = static_cast<std::uint16_t>(beads_ + colourCounts_[colour]);
            if (colourCounts_[colour] != 0) colourSlots_ = static_cast<std::uint8_t>(colour + 1);
        }
        settled_ = true;
        const Mask all = occupied();
        bool emptyColumnSeen = false;
        for (int col = 0; col < Cols; ++col) {
            const std::uint64_t lane = laneOf(all, col);
            if (lane == 0) {
                emptyColumnSeen = true;
                continue;
            }
            if (emptyColumnSeen || (lane & (lane + 1)) != 0) settled_ = false;  // a gap, or a gap column
        }
    }

    // Lets the beads of word w fall into the given empty cells (each below a bead of its column
    // or just emptied); returns true when some column of the word is left without a bead.
    bool dropIntoHoles(int w, std::uint64_t holes) {
        std::uint64_t beads = 0;
        for (int colour = 0; colour < colourSlots_; ++colour) beads |= masks_[colour].word[w];
        bool emptied = false;
        for (int lane = 0; lane < kLanes; ++lane)
            if ((holes & laneMask(lane)) != 0 && (beads & laneMask(lane)) == 0) emptied = true;
        if constexpr (Fall == Gravity::BitGather) {
#if !defined(__BMI2__)
            static_assert(Fall != Gravity::BitGather,
                          "the bit-gather rules are used from a file built without LUMEN_RULES_CPU_FLAGS; use "
                          "PortableBoardRules there");
#else
            std::uint64_t packed = 0;
            for (int lane = 0; lane < kLanes; ++lane) {
                const int height = std::popcount(beads & laneMask(lane));
                packed |= ((1ull << height) - 1) << (lane * kStride);
            }
            for (int colour = 0; colour < colourSlots_; ++colour) {
                std::uint64_t& plane = masks_[colour].word[w];
                if (plane != 0) plane = _pdep_u64(_pext_u64(plane, beads), packed);
            }
#endif
        } else {
            // Highest hole first, so that the holes below stay where they are.
            for (std::uint64_t left = holes; left != 0;) {
                const int bit = 63 - std::countl_zero(left);
                left &= ~(1ull << bit);
                const std::uint64_t atOrAbove = laneMask(bit / kStride) & (~0ull << bit);
                const std::uint64_t above = atOrAbove & ~(1ull << bit);
                if ((beads & above) == 0) continue;
                for (int colour = 0; colour < colourSlots_; ++colour) {
                    std::uint64_t& plane = masks_[colour].word[w];
                    if (plane & above) plane = (plane & ~atOrAbove) | ((plane & above) >> 1);
                }
                beads = (beads & ~atOrAbove) | ((beads & above) >> 1);
            }
        }
        return emptied;
    }

    // The first removal from a layout with gaps: packs every column, then closes every empty
    // column.
    void settleLayout() {
        const Mask all = occupied();
        for (int w = 0; w < kWords; ++w) {
            std::uint64_t holes = 0;
            for (int lane = 0; lane < kLanes; ++lane) {
                const std::uint64_t cells = all.word[w] & laneMask(lane);
                if (cells == 0) continue;
                const int top = 63 - std::countl_zero(cells);
                const std::uint64_t belowTop = laneMask(lane) & ((top == 63 ? ~0ull : (2ull << top) - 1));
                holes |= belowTop & ~cells;
            }
            if (holes != 0) dropIntoHoles(w, holes);
        }
        closeEmptyColumns();
        settled_ = true;
    }

    // Closes every empty column left of an occupied one, keeping the order of the others.
    void closeEmptyColumns() {
        const Mask all = occupied();
        for (int col = usedColumnsOf(all) - 2; col >= 0; --col) {
            if (laneOf(all, col) != 0) continue;
            const Mask& below = kBelow.column[col];
            for (int colour = 0; colour < colourSlots_; ++colour) {
                if (colourCounts_[colour] == 0) continue;
                Mask& m = masks_[colour];
                m = (m & below) | m.template shiftDown<kStride>().without(below);
            }
        }
    }
    static int usedColumnsOf(const Mask& all) {
        for (int col = Cols - 1; col >= 0; --col)
            if (laneOf(all, col) != 0) return col + 1;
        return 0;
    }

    // The bits of all columns left of each column.
    struct ColumnsBelow {
        std::array<Mask, Cols> column;
        constexpr ColumnsBelow() : column{} {
            for (int col = 0; col < Cols; ++col) column[col] = Mask::range(0, col * kStride);
        }
    };
    static constexpr ColumnsBelow kBelow{};

    std::array<Mask, kColourLimit> masks_;
    std::array<std::uint16_t, kColourLimit> colourCounts_;
    std::uint16_t beads_ = 0;
    // Colours at or past this index have no bead: set with the layout, and no colour comes back,
    // so every loop over the planes stops here.
    std::uint8_t colourSlots_ = 0;
    bool settled_ = true;
};

// The 10 x 10 board of the rules library, the solver and the tools.
using BoardRules = BasicBoardRules<10, 10, kRulesGravity>;
// The same board for code built for any x86-64: the game's (game/BoardRulesPortable.cpp holds it
// when it is not BoardRules itself).
using PortableBoardRules = BasicBoardRules<10, 10, Gravity::Portable>;

extern template class BasicBoardRules<10, 10, kRulesGravity>;
extern template class BasicBoardRules<15, 15, kRulesGravity>;

}  // namespace rules
