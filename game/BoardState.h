#pragma once
// What the headless runner's `state` prints of the board: the layout as 100 digits in
// cell-index order (9 for empty), matchcount, the lengths of BeadTurnList and BeadLogData,
// the endless score and best, and whether the endless file exists.
#include <nlohmann/json.hpp>

nlohmann::json boardState();
