#pragma once
// Starting boards for the stage sets and the daily board: where the beads are (a full board, a
// board with holes, or a shape) and how they are coloured (uniformly, in clusters, or with a
// symmetry). A layout depends only on the draws of the generator: the few doubles it uses are
// exact (a unit draw is a multiple of 2^-53 halved, the masks' distances are halves squared), so
// every IEEE machine draws the same board.
#include "rules/BoardRules.h"
#include "rules/RolloutPolicy.h"

#include <string>

namespace rules {

enum class Shape {
    Full,
    Holes,
    Skyline,
    Pyramid,
    Valley,
    Stairs,
    Diamond,
    Frame,
    Heart,
    Towers,
    Checker,
    Cross,
    Hourglass,
    Arch
};
enum class Fill { Uniform, Clustered, MirrorLeftRight, PointSymmetric, MirrorSwapped };

struct Layout {
    Shape shape = Shape::Full;
    Fill fill = Fill::Uniform;
    std::string digits;  // one digit per cell in cell-index order, "9" for no bead
};

const char* shapeName(Shape shape);
const char* fillName(Fill fill);

// Picks a shape and a fill for a stage at `progress` (0 first stage .. 1 last): full random
// boards throughout, more holes, shapes and symmetric boards further on.
Layout drawLayout(double progress, int colours, SearchRandom& random);

// A board with the given shape and fill, colours 0 .. colours - 1, each of them present.
Layout makeLayout(Shape shape, Fill fill, int colours, SearchRandom& random);

}  // namespace rules
