#pragma once
// The bead-log file of the automatic player: the moves of the game that reached a new best,
// named by the game's start layout (the log's first line) and the kind of result.
#include <string>
#include <vector>

namespace game::beadlog {

// The file for a log and a result kind ("SCORE", "COUNT") in the data folder.
std::string filePath(const std::vector<std::string>& lines, const std::string& kind);

// Writes the log, then the current score and bead count. Only a log whose first line is a board
// layout of layoutSize digits, and a kind of letters, can name a file: so no log names a file
// outside the data folder. Failures are logged as "BeadMgr::SaveBeadLogData error=".
void save(const std::vector<std::string>& lines, const std::string& kind, size_t layoutSize);

}  // namespace game::beadlog
