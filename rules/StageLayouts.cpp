/*
 * Builds stage boards in two independent parts, a mask of the cells that hold a bead and a grid of
 * colours for every cell, and joins them into a string of digits at the end. A weighted draw picks
 * the shape and fill, then the mask is made, mirrored if the fill is symmetric, coloured and
 * topped up so that no colour is missing. All randomness comes from the one generator passed
 * along, so the order of the draws is part of the result: adding or moving one changes the layouts
 * that follow from a seed.
 */
#include "rules/StageLayouts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace rules {
namespace {

// The shapes are drawn for a board of 10 by 10: the pictures have ten lines of ten characters, and
// the round shapes use 4.5 as the middle column.
constexpr int kCols = BoardRules::kCols;
constexpr int kRows = BoardRules::kRows;

// Which cells hold a bead, by (col, row).
using Mask = std::array<std::array<bool, kRows>, kCols>;

// The generator's draw with signed arguments; the result is 0 to bound - 1, and bound must be
// above 0.
int below(SearchRandom& random, int bound) { return static_cast<int>(random.below(static_cast<std::uint32_t>(bound))); }

Mask fullMask() {
    Mask mask;
    for (auto& column : mask) column.fill(true);
    return mask;
}

// Fills each column from row 0 up to its height. Heights outside 0 to kRows are clamped, so they
// cannot write past the column.
Mask byHeights(const std::array<int, kCols>& heights) {
    Mask mask{};
    for (int col = 0; col < kCols; ++col)
        for (int row = 0; row < std::clamp(heights[col], 0, kRows); ++row) mask[col][row] = true;
    return mask;
}

// Drawn shapes, top row first, '#' for a bead.
Mask fromPicture(const std::array<const char*, kRows>& picture) {
    Mask mask{};
    // Row 0 is the bottom of the board, so the first picture line goes to row 9 and the last to
    // row 0.
    for (int line = 0; line < kRows; ++line)
        for (int col = 0; col < kCols; ++col) mask[col][kRows - 1 - line] = picture[line][col] == '#';
    return mask;
}

Mask heartMask() {
    return fromPicture({".##....##.", "####..####", "##########", "##########", "##########", ".########.",
                        "..######..", "...####...", "....##....", "....##...."});
}

Mask hourglassMask() {
    return fromPicture({"##########", ".########.", "..######..", "...####...", "....##....", "....##....",
                        "...####...", "..######..", ".########.", "##########"});
}

Mask crossMask() {
    return fromPicture({"...####...", "...####...", "...####...", "##########", "##########", "##########",
                        "##########", "...####...", "...####...", "...####..."});
}

Mask archMask() {
    Mask mask = fullMask();
    for (int col = 0; col < kCols; ++col)
        for (int row = 0; row < kRows; ++row) {
            // The circle is centred half a cell below the middle of row 0, which cuts a round
            // opening out of the bottom edge. Columns 4 and 5 lose rows 0 to 3, columns 1 and 8
            // only row 0, and columns 0 and 9 stay whole.
            const double dx = col - 4.5, dy = row + 0.5;
            if (dx * dx + dy * dy < 3.6 * 3.6) mask[col][row] = false;
        }
    return mask;
}

Mask diamondMask(SearchRandom& random) {
    // The distances compared with the radius are whole numbers from 1 to 9, so a radius in [4.6,
    // 5.1) gives just two diamonds: up to distance 4, or, for about one draw in five, up to 5,
    // which touches the board's edges.
    const double radius = 4.6 + 0.5 * random.unit();
    Mask mask{};
    for (int col = 0; col < kCols; ++col)
        for (int row = 0; row < kRows; ++row) mask[col][row] = std::abs(col - 4.5) + std::abs(row - 4.5) <= radius;
    return mask;
}

Mask frameMask(SearchRandom& random) {
    // A border of 2 leaves a hollow of 6 by 6 cells, a border of 3 one of 4 by 4.
    const int border = 2 + below(random, 2);
    Mask mask = fullMask();
    for (int col = border; col < kCols - border; ++col)
        for (int row = border; row < kRows - border; ++row) mask[col][row] = false;
    return mask;
}

Mask holesMask(SearchRandom& random) {
    Mask mask = fullMask();
    // Between 4 and 17 draws; a cell may be drawn twice, so there can be fewer holes than draws.
    const int holes = 4 + below(random, 14);
    for (int k = 0; k < holes; ++k) mask[below(random, kCols)][below(random, kRows)] = false;
    return mask;
}

Mask checkerMask(SearchRandom& random) {
    // Only odd rows get holes, one every step columns, shifted from row to row by the factor 2.
    // With step 3 and offset 0, row 1 loses columns 1, 4 and 7, and row 3 loses columns 0, 3, 6
    // and 9.
    const int step = 3 + below(random, 3);
    const int offset = below(random, step);
    Mask mask = fullMask();
    for (int col = 0; col < kCols; ++col)
        for (int row = 0; row < kRows; ++row)
            if ((col + 2 * row + offset) % step == 0 && row % 2 == 1) mask[col][row] = false;
    return mask;
}

Mask towersMask(SearchRandom& random) {
    const int gap = 1 + below(random, 2);
    std::array<int, kCols> heights{};
    for (int col = 0; col < kCols; ++col) {
        // A gap of 1 empties columns 4 and 5, a gap of 2 columns 3 to 6. The columns beside it are
        // 8 to 10 high.
        const bool inGap = col >= 5 - gap && col < 5 + gap;
        heights[col] = inGap ? 0 : 10 - below(random, 3);
    }
    return byHeights(heights);
}

Mask skylineMask(SearchRandom& random) {
    std::array<int, kCols> heights{};
    for (int& height : heights) height = 4 + below(random, 7);
    return byHeights(heights);
}

Mask stairsMask(SearchRandom& random) {
    const bool rising = below(random, 2) == 0;
    std::array<int, kCols> heights{};
    for (int col = 0; col < kCols; ++col) heights[col] = 1 + (rising ? col : kCols - 1 - col);
    return byHeights(heights);
}

Mask pyramidMask(bool valley) {
    std::array<int, kCols> heights{};
    for (int col = 0; col < kCols; ++col) {
        const int fromEdge = std::min(col, kCols - 1 - col);  // 0 .. 4
        // From the edge to the middle a pyramid rises 2, 4, 6, 8, 10, and a valley falls 10, 8, 6,
        // 4, 2.
        heights[col] = valley ? kRows - 2 * fromEdge : 2 + 2 * fromEdge;
    }
    return byHeights(heights);
}

Mask maskOf(Shape shape, SearchRandom& random) {
    switch (shape) {
        case Shape::Full: return fullMask();
        case Shape::Holes: return holesMask(random);
        case Shape::Skyline: return skylineMask(random);
        case Shape::Pyramid: return pyramidMask(false);
        case Shape::Valley: return pyramidMask(true);
        case Shape::Stairs: return stairsMask(random);
        case Shape::Diamond: return diamondMask(random);
        case Shape::Frame: return frameMask(random);
        case Shape::Heart: return heartMask();
        case Shape::Towers: return towersMask(random);
        case Shape::Checker: return checkerMask(random);
        case Shape::Cross: return crossMask();
        case Shape::Hourglass: return hourglassMask();
        case Shape::Arch: return archMask();
    }
    // Reached only by a value that is none of the cases above.
    return fullMask();
}

using Colours = std::array<std::array<int, kRows>, kCols>;

// Colours every cell, with or without a bead, so the number of draws does not depend on the mask.
// The colours are 0 to colours - 1.
Colours uniformColours(int colours, SearchRandom& random) {
    Colours grid{};
    for (auto& column : grid)
        for (int& cell : column) cell = below(random, colours);
    return grid;
}

// Random colours, then passes that copy a neighbour's colour into random cells: larger groups.
Colours clusteredColours(int colours, SearchRandom& random) {
    Colours grid = uniformColours(colours, random);
    // 60 to 179 copies. Each reads the grid as the earlier ones left it, so a colour can spread
    // over several cells.
    const int copies = 60 + below(random, 120);
    for (int k = 0; k < copies; ++k) {
        const int col = below(random, kCols), row = below(random, kRows);
        static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        const auto& step = kSteps[below(random, 4)];
        // A step off the board is clamped back to the cell itself, and that copy changes nothing.
        const int fromCol = std::clamp(col + step[0], 0, kCols - 1), fromRow = std::clamp(row + step[1], 0, kRows - 1);
        grid[col][row] = grid[fromCol][fromRow];
    }
    return grid;
}

// Colours of the left half, copied to the right half by a mirror (and a colour swap) or by a
// half turn.
Colours symmetricColours(Fill fill, int colours, SearchRandom& random) {
    Colours grid = uniformColours(colours, random);
    std::array<int, 9> swap{};
    for (int c = 0; c < 9; ++c) swap[c] = c;
    // Shuffles the first colours entries only. The result is a permutation, so different colours
    // stay different and the mirrored groups keep their shapes. It is drawn for every symmetric
    // fill, though only MirrorSwapped reads it, and colours may be at most 9, the size of the
    // array.
    for (int c = colours - 1; c > 0; --c) std::swap(swap[c], swap[below(random, c + 1)]);
    for (int col = kCols / 2; col < kCols; ++col)
        for (int row = 0; row < kRows; ++row) {
            const int mirrorCol = kCols - 1 - col;
            switch (fill) {
                case Fill::MirrorLeftRight: grid[col][row] = grid[mirrorCol][row]; break;
                case Fill::MirrorSwapped: grid[col][row] = swap[grid[mirrorCol][row]]; break;
                case Fill::PointSymmetric: grid[col][row] = grid[mirrorCol][kRows - 1 - row]; break;
                default: break;
            }
        }
    return grid;
}

// A symmetric colouring needs a mask with the same symmetry.
void symmetrise(Mask& mask, Fill fill) {
    // Reads only the left half and writes only the right, so it can work in place. The cell pairs
    // must match those of symmetricColours: under a half turn, column 7 row 2 takes from column 2
    // row 7.
    for (int col = kCols / 2; col < kCols; ++col)
        for (int row = 0; row < kRows; ++row)
            mask[col][row] =
                fill == Fill::PointSymmetric ? mask[kCols - 1 - col][kRows - 1 - row] : mask[kCols - 1 - col][row];
}

// Makes every colour below `colours` appear at least twice, recolouring random beads of the
// most common colour.
void ensureEveryColour(const Mask& mask, Colours& grid, int colours, SearchRandom& random) {
    for (int colour = 0; colour < colours; ++colour) {
        // Each try counts the beads afresh and recolours at most one; a drawn cell that is empty
        // or not of the most common colour wastes the try. The limit ends the search on a mask
        // with too few beads, leaving the colour short.
        for (int guard = 0; guard < 1000; ++guard) {
            std::array<int, 9> counts{};
            for (int col = 0; col < kCols; ++col)
                for (int row = 0; row < kRows; ++row)
                    if (mask[col][row]) ++counts[grid[col][row]];
            if (counts[colour] >= 2) break;
            const int common =
                static_cast<int>(std::max_element(counts.begin(), counts.begin() + colours) - counts.begin());
            const int col = below(random, kCols), row = below(random, kRows);
            if (mask[col][row] && grid[col][row] == common) grid[col][row] = colour;
        }
    }
}

}  // namespace

const char* shapeName(Shape shape) {
    // Indexed by the enumerator's value, so the names must stay in the order of Shape; fillName
    // depends on Fill in the same way.
    static constexpr const char* kNames[] = {"full",  "holes", "skyline", "pyramid", "valley", "stairs",    "diamond",
                                             "frame", "heart", "towers",  "checker", "cross",  "hourglass", "arch"};
    return kNames[static_cast<int>(shape)];
}

const char* fillName(Fill fill) {
    static constexpr const char* kNames[] = {"uniform", "clustered", "mirror", "half-turn", "mirror-swapped"};
    return kNames[static_cast<int>(fill)];
}

Layout makeLayout(Shape shape, Fill fill, int colours, SearchRandom& random) {
    Mask mask = maskOf(shape, random);
    Colours grid{};
    switch (fill) {
        case Fill::Uniform: grid = uniformColours(colours, random); break;
        case Fill::Clustered: grid = clusteredColours(colours, random); break;
        case Fill::MirrorLeftRight:
        case Fill::PointSymmetric:
        case Fill::MirrorSwapped:
            symmetrise(mask, fill);
            grid = symmetricColours(fill, colours, random);
            break;
    }
    // Comes after the fill, because copying cells or mirroring a half can wipe out a colour. It
    // may recolour single beads of a symmetric board.
    ensureEveryColour(mask, grid, colours, random);
    // Cells without a bead keep the '9'. Colours stop at 8, so no bead's digit can be mistaken for
    // it.
    Layout layout{shape, fill, std::string(BoardRules::kCells, '9')};
    for (int col = 0; col < kCols; ++col)
        for (int row = 0; row < kRows; ++row)
            if (mask[col][row])
                layout.digits[BoardRules::cellIndex(col, row)] = static_cast<char>('0' + grid[col][row]);
    return layout;
}

Layout drawLayout(double progress, int colours, SearchRandom& random) {
    // Share of boards that are not plain full boards: a few at the start, most near the end.
    const double special = 0.15 + 0.55 * progress;
    Shape shape = Shape::Full;
    // The chance rises from 0.15 at progress 0 to 0.70 at progress 1. Holes is listed twice and so
    // comes up twice as often as each other shape; Full is left out, being the default.
    if (random.unit() < special) {
        static constexpr Shape kShapes[] = {Shape::Holes,  Shape::Skyline, Shape::Pyramid, Shape::Valley,
                                            Shape::Stairs, Shape::Diamond, Shape::Frame,   Shape::Heart,
                                            Shape::Towers, Shape::Checker, Shape::Cross,   Shape::Hourglass,
                                            Shape::Arch,   Shape::Holes};
        shape = kShapes[below(random, static_cast<int>(std::size(kShapes)))];
    }
    Fill fill = Fill::Uniform;
    // The clustered share falls from 0.35 to 0.15 as progress goes from 0 to 1, and each symmetric
    // fill keeps 0.06. A draw of 0.9 is above 0.88 but not 0.94, so it gives PointSymmetric; draws
    // between the two limits stay Uniform.
    const double draw = random.unit();
    if (draw < 0.35 - 0.2 * progress)
        fill = Fill::Clustered;  // larger groups: gentler boards, more of them early
    else if (draw > 0.82)
        fill = draw > 0.94 ? Fill::MirrorSwapped : draw > 0.88 ? Fill::PointSymmetric : Fill::MirrorLeftRight;
    return makeLayout(shape, fill, colours, random);
}

}  // namespace rules
