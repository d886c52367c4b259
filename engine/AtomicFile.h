#pragma once
// One writer for every file the game keeps: the whole content goes to a temporary file in the
// same folder, is flushed to disk and renamed over the old file, so a failed or interrupted
// write never destroys what was there.
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Every file the game writes is readable and writable by its owner only.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr std::size_t kNoSizeCap = std::numeric_limits<std::size_t>::max();

// A file larger than its format can hold; refused before it is read into memory.
struct FileTooLargeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file operation the system refused; `error` is its errno (ENOSPC, EACCES, EISDIR, ...), so a
// caller can tell the player why in words of its own.
struct FileSystemError : std::runtime_error {
    FileSystemError(const std::string& message, int errorNumber) : std::runtime_error(message), error(errorNumber) {}
    int error;
};

// Throws FileSystemError with a message naming the path when anything fails; the previous
// file (if any) is then left exactly as it was and no temporary file is left behind. The new
// file has kPrivateFileMode, whatever the old one had.
void writeFileAtomically(const std::string& path, std::string_view content);

// Appends to a file (creating it), flushing before return. Throws std::runtime_error on failure.
void appendToFile(const std::string& path, std::string_view content);

// Reads a whole text file. Throws std::runtime_error naming the path when it cannot be read,
// FileTooLargeError (without reading it) when it holds more than maxBytes.
std::string readWholeFile(const std::string& path);
std::string readWholeFile(const std::string& path, std::size_t maxBytes);

// Renames a file that could not be read whole to path + ".unreadable-" + local date and time
// (2026-12-24T030512, with "-2", "-3"... if that name is taken), so the next save cannot
// destroy what it holds. Returns the new path; throws std::runtime_error on failure.
std::string keepAside(const std::string& path);

// Whether a file name is one of writeFileAtomically's temporary names (NAME.tmp-PID-N-R).
bool isTemporaryFileName(std::string_view name);
// Removes the temporary files a killed writer left in a folder (only while no writer can be
// at work there); returns their names. Throws std::runtime_error when the folder cannot be listed.
std::vector<std::string> removeTemporaryFiles(const std::string& folder);

// Splits text into lines the way a line reader does: "\n" ends a line, a trailing "\r" is
// dropped, and a last line without a line end still counts.
std::vector<std::string> splitLines(std::string_view text);

bool fileExists(const std::string& path);

}  // namespace engine
