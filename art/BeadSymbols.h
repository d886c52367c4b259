#pragma once
// The symbol each bead colour carries in every skin, so beads can be told apart without colour:
// 0 ring, 1 triangle, 2 square, 3 diamond, 4 star, 5 heart, 6 cross, 7 moon.
#include "art/ArtCanvas.h"

namespace art {

constexpr int beadColourCount = 8;

// Adds the symbol of `colourIndex` (0-7) as a path centred on (0, 0), `size` units from the
// centre to its furthest point.
void symbolPath(cairo_t* cr, int colourIndex, double size);

enum class SymbolStyle {
    Embossed,  // white with a soft darker shadow under it
    Flat,      // plain white
};

// Draws the symbol in white on a bead of colour `bead`, centred at (cx, cy).
void drawSymbol(cairo_t* cr, int colourIndex, double cx, double cy, double size, Colour bead, SymbolStyle style);

}  // namespace art
