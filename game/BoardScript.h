#pragma once
// The runner's `bead COL ROW`: a pointer press and release at the place of the piece standing
// in that cell, the way a player's finger reaches it (a pop-up over the board takes it instead).
#include <string>

namespace engine {
class Scene;
}

// Returns an error text, or an empty text when the piece was pressed and released.
std::string pressBeadInCell(engine::Scene& scene, int col, int row);
