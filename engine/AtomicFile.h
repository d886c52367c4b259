#pragma once
// One writer for every file the game keeps: the whole content goes to a temporary file in the
// same folder, is flushed to disk and renamed over the old file, so a failed or interrupted
// write never destroys what was there.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Throws std::runtime_error with a message naming the path when anything fails; the previous
// file (if any) is then left exactly as it was and no temporary file is left behind.
void writeFileAtomically(const std::string& path, std::string_view content);

// Appends to a file (creating it), flushing before return. Throws std::runtime_error on failure.
void appendToFile(const std::string& path, std::string_view content);

// Reads a whole text file. Throws std::runtime_error naming the path when it cannot be read.
std::string readWholeFile(const std::string& path);

// Splits text into lines the way a line reader does: "\n" ends a line, a trailing "\r" is
// dropped, and a last line without a line end still counts.
std::vector<std::string> splitLines(std::string_view text);

bool fileExists(const std::string& path);

}  // namespace engine
