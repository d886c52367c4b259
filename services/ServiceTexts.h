#pragma once
// Texts that come back from the online services: version numbers from the realtime database and
// formatted leaderboard scores. Both are untrusted; the readers never throw.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace services {

// What the version check offers, given the installed and the published version texts.
enum class VersionOffer {
    Current,      // the same text: nothing to offer
    Nothing,      // no update offered (older, patch-only, or unreadable)
    MajorUpdate,  // the first number is higher: an update the player must take
    MinorUpdate,  // the second number is higher: an update the player may take
};
const char* versionOfferName(VersionOffer offer);

// The installed text is compared with its surrounding white space removed; then both are split at
// every "." and need three parts; the first parts decide, else the second parts (each on its own).
VersionOffer compareVersions(const std::string& installed, const std::string& published);

// A whole number as a 32-bit signed decimal: surrounding white space and one sign allowed.
std::optional<int> parseWholeNumber(std::string_view text);

// "1,234,567" for 1234567.
std::string formatGroupedScore(std::int64_t value);
// A formatted score back to its value: digits with "," group separators, an optional leading
// sign, surrounding white space; nullopt for anything else or a value outside 64 bits.
std::optional<std::int64_t> parseFormattedScore(std::string_view text);

}  // namespace services
