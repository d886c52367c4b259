#pragma once
// What a bead piece knows of itself: its bead number while in play and its colour index.
struct BeadData {
    int idx = -1;       // the piece's own bead number, -1 while hidden as an empty cell
    int coloridx = -1;  // 0..8, or -1 for none
};
