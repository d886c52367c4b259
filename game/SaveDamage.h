#pragma once
// What every save-file reader does with a file it could not read whole: the file is kept aside
// under a dated name before anything can rewrite it, the player is told once, and the error log
// gets the reader's own line.
#include <cstddef>
#include <string>

#include "engine/AtomicFile.h"

namespace game::savedamage {

// The bytes of a save file, or why there are none.
struct SaveFileBytes {
    enum class State {
        Missing,    // no such file: nothing saved yet
        Read,       // bytes holds the whole file
        Unreadable  // error says why (no permission, larger than its format holds, ...)
    };
    State state = State::Missing;
    std::string bytes;
    std::string error;
};

// Never throws: every way a file can fail to be read is an Unreadable answer.
SaveFileBytes readSaveFile(const std::string& path, std::size_t maxBytes);

// Each line of `plain` enciphered, a line each: the form decipherLines reads.
std::string encipherLines(const std::string& plain);

// The plain text of a file of enciphered lines (empty lines skipped), a line each. Throws
// std::invalid_argument naming the file when a line does not decipher.
std::string decipherLines(const std::string& bytes, const std::string& path);

// Keeps a damaged file aside (engine::keepAside), raises ClsData::G_SaveDataUnreadable and logs
// label + fault + where the file went. Returns false (after logging why) when the file could not
// be moved; the caller must then not rewrite it.
bool keepAside(const std::string& path, const std::string& label, const std::string& fault);

}  // namespace game::savedamage
