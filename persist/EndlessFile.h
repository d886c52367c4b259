#pragma once
// The endless file: one cipher line whose plain text is the best endless score written with at
// least 12 digits, zero-padded on the left (1234 -> 000000001234).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace persist::endlessfile {

inline constexpr const char* kFileName = "/upl8wse9ds3sfsd2.icfg";
inline constexpr size_t kDigits = 12;
// One line of 64 characters at most; anything near this cap is not an endless file.
inline constexpr size_t kMaxFileBytes = 1024;

// Throws std::invalid_argument for a negative best, which no game produces.
std::string formatBest(std::int64_t best);
// The score a deciphered line holds: at least 12 characters, every one a digit, and a value that
// fits a signed 64-bit integer. Throws std::invalid_argument naming the fault otherwise (never
// takes part of the digits).
std::int64_t parseBest(const std::string& line);

// The endless file as read: each line deciphered (cipherOn: the game's cipher switch); a number of 10 digits or fewer holds no best
// and is passed over, any other text must be a best. The last best read wins; refused lines are
// skipped and the lines after them read. Never throws for anything the bytes hold.
struct EndlessContent {
    std::optional<std::int64_t> best;
    int refusedLines = 0;
    std::string firstFault;  // "line 2: ..." for the first refused line
    bool whole() const { return refusedLines == 0; }
};
EndlessContent readEndlessText(std::string_view bytes, bool cipherOn);

// The cipher line and line end the file holds for a best.
std::string fileContent(std::int64_t best, bool cipherOn);

}  // namespace persist::endlessfile
