#pragma once
// Bringing back the copy of this installation's progress that using the account's progress kept
// aside (services::keptaside). Its records are merged into the progress held now, the progress
// merge as a load does it, so nothing played since the replacement is lost; the kept folder goes
// once its records are back. Settings stay as they are now.
#include <string>
#include <vector>

namespace services::replacedcopy {

// The newest kept copy's folder; "" when none is kept.
std::string newest(const std::string& dataFolder);
// When a kept folder was made, "YYYY-MM-DD HH:MM" read from its name ("" when the name says nothing).
std::string keptAt(const std::string& folder);
// The kept copy as the slots' pieces, in slot order ("" for a slot it has nothing for). A file that
// cannot be read whole gives what it could (a merge only raises). Throws std::runtime_error when
// a file cannot be read at all.
std::vector<std::string> piecesOf(const std::string& folder);
// Merges the kept copy at folder into this installation's progress (files all rewritten or none,
// then the state in memory) and removes the folder. False, logged, when it could not: then
// nothing changed and the copy is still kept.
bool restore(const std::string& folder);

}  // namespace services::replacedcopy
