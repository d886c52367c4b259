#pragma once
// One undo record: the points and beads of a move and the layout it left (after the fall and
// the close to the left, before any endless refill). The start record holds 0, 0 and the start
// layout.
#include <vector>

struct BeadTurnData {
    int score = 0;
    int beadcount = 0;
    std::vector<int> turncoloridx;  // colour by cell index, 9 for an empty cell
};
