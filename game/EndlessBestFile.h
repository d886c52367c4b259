#pragma once
// The endless best file in the data folder: where it is, writing a new best, and loading the
// best from it, with what the game does about a damaged file: it is kept aside, the player is
// told, and the best that could be read is written back.
#include <cstdint>
#include <string>

namespace game::endlessfile {

// The endless file of the current data folder.
std::string path();

// In the endless game, writes the current endless score as the new best when it beats the best
// held; failures are logged as "BeadMgr::FileEndLessSave error=".
void saveBest();

// Reads the endless file at path into best (left as it is when no line holds one). True when
// the file existed and was read whole. A file not read whole is kept aside and its best, when one
// was read, written back; failures are logged as "BeadMgr::FileEndLessLoad=".
bool loadBest(const std::string& path, std::int64_t& best);

}  // namespace game::endlessfile
