#pragma once
// This installation's progress as it stood before the player replaced it with the account's: a
// dated folder in the data folder ("replaced-YYYYMMDD-HHMMSS") holding a copy of each file the
// replacement rewrote, under its own name. Copying them back into the data folder restores that
// progress. The copies are kept until the next successful ordinary cloud save.
#include <cstdint>
#include <string>
#include <vector>

namespace services::keptaside {

constexpr const char* kFolderPrefix = "replaced-";

// Copies every existing file of paths (each written whole and renamed into place) into a new
// dated folder of dataFolder, named after the local time of nowMs; returns the folder's path.
// Throws std::runtime_error when a copy cannot be made (the folder is then removed).
std::string keepAside(const std::string& dataFolder, const std::vector<std::string>& paths, std::int64_t nowMs);
// The kept folders, oldest first.
std::vector<std::string> folders(const std::string& dataFolder);
// Removes every kept folder; one that cannot be removed is logged and left.
void dropAll(const std::string& dataFolder);

}  // namespace services::keptaside
