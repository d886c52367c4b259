#pragma once
// One undo record: the points and beads of a move, the layout it left (after the fall and the
// close to the left, before any endless refill) and the cell pressed. The start record holds 0,
// 0, the start layout and no cell. The game's line of play is the pressed cells of the records
// after the start, so an undone move leaves the line with its record.
#include <vector>

struct BeadTurnData {
    int score = 0;
    int beadcount = 0;
    std::vector<int> turncoloridx;  // colour by cell index, 9 for an empty cell
    int pressed = -1;               // cell index (col * rows + row) of the press; -1 for the start
};
