#pragma once
// The line of the endless file before enciphering: the best endless score written with at
// least 12 digits, zero-padded on the left (1234 -> 000000001234).
#include <cstdint>
#include <string>

namespace endlessfile {

inline constexpr const char* kFileName = "/upl8wse9ds3sfsd2.icfg";
inline constexpr size_t kDigits = 12;

std::string formatBest(std::int64_t best);
// The score held in the first 12 characters of a deciphered line: an optional '-' and
// digits only. Throws std::invalid_argument naming the fault otherwise.
std::int64_t parseBest(const std::string& line);

}  // namespace endlessfile
