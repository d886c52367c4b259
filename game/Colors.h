#pragma once
// The named colour indices of the beads. A layout holds these numbers per cell; kEmptyCell (9)
// marks a cell without a bead, and the colour table keeps a neutral tint in that slot.
#include "rules/LayoutCells.h"

enum Colors {
    TURQUOISE = 0,
    EMERALD = 1,
    PETERRIVER = 2,
    MIDNIGHTBLUE = 3,
    CARROT = 4,
    ALIZARIN = 5,
    ASBESTOS = 6,
    WISTERIA = 7,
    BLACK = 8,
};

// The rules' value of a cell without a bead is the board's too.
using rules::kEmptyCell;
