#pragma once
// What every writer of saved progress does: the whole file is written and renamed into place;
// when that fails the error log gets the writer's own line, and the first failure of the process
// is kept with its cause (ClsData::G_SaveFailure) until the player has been told why progress
// cannot be saved.
#include <exception>
#include <string>
#include <string_view>

namespace game::savewriter {

// Why a save could not be written, in the terms the player is told.
enum Cause : int {
    kNone = 0,
    kDiskFull = 1,        // no space left (or a size limit reached)
    kNotPermitted = 2,    // the folder or the file may not be written (permissions, read-only)
    kFolderInTheWay = 3,  // a folder stands where the save file belongs
    kOther = 4,
};

Cause causeOf(const std::exception& failure);

// Writes path whole (engine::writeFileAtomically). On failure logs label + message and records
// the failure; never throws for the write. True when the file was written.
bool write(const std::string& path, std::string_view content, const std::string& label);

// For a write that failed elsewhere: logs label + message and records the failure.
void report(const std::string& label, const std::exception& failure);

}  // namespace game::savewriter
