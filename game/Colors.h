#pragma once
// The named colour indices of the beads. A layout holds these numbers per cell; the digit 9
// marks a cell without a bead, and the colour table keeps a neutral tint in slot 9.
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

// Layout value of a cell without a bead, and the colour-table slot of the neutral tint.
inline constexpr int kNoBeadColour = 9;
