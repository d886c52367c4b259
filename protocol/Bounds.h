#pragma once
// The bounds of what the API carries: the server refuses a request outside them, and the game
// reads a reply outside them as malformed.
#include <cstddef>
#include <cstdint>
#include <string>

namespace protocol {

// The variable parts of paths.
inline constexpr std::size_t kMaxBoardId = 64;
inline constexpr std::size_t kMaxSlotName = 100;
inline constexpr std::size_t kMaxRealtimeKey = 128;
inline constexpr std::size_t kDayTextLength = 10;  // a daily board's date, "YYYY-MM-DD"

// Accounts and sessions. A session token is 64 lowercase hexadecimal digits.
inline constexpr std::size_t kTokenLength = 64;
inline constexpr std::size_t kMinDeviceId = 16;
inline constexpr std::size_t kMaxDeviceId = 128;
inline constexpr std::size_t kMinDeviceSecret = 32;
inline constexpr std::size_t kMaxDeviceSecret = 256;
inline constexpr std::size_t kMaxLoginName = 64;  // the field; the name itself is checked by the server
inline constexpr std::size_t kMinPassword = 8;
inline constexpr std::size_t kMaxPassword = 128;
// A display name is bounded in characters (code points, after NFKC), and so in bytes: UTF-8
// takes at most 4 a character.
inline constexpr std::size_t kMaxDisplayNameCharacters = 32;
inline constexpr std::size_t kMaxDisplayName = 4 * kMaxDisplayNameCharacters;  // bytes, as the server keeps it
inline constexpr std::size_t kMaxDisplayNameInput = 256;  // bytes a new name may take before it is trimmed
inline constexpr std::size_t kMaxSessionIdDigits = 18;    // a session id: a whole number that fits 63 bits

// Saved-game slots.
inline constexpr int kMaxSlots = 4;
// bytes, before Base64: room for the S set's piece with a line of the longest kind on every stage
// (4800 stages of a 21-character record, ':', 100 digits and a space: 590,400 bytes).
inline constexpr std::size_t kMaxSlotData = 640 * 1024;
inline constexpr std::size_t kMaxSlotDescription = 256;
inline constexpr std::size_t kMaxSlotDevice = 64;
inline constexpr std::int64_t kMaxPlayedMs = std::int64_t{1} << 53;  // exact in a JSON double

// The first characters of UTF-8 text, never cut inside one: a name too long for its bound.
inline std::string firstCharacters(std::string text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && seen++ == characters) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// The length of n bytes in Base64 (with padding).
constexpr std::size_t base64Length(std::size_t bytes) { return 4 * ((bytes + 2) / 3); }

// Leaderboard pages: the top of a board and the player's neighbours.
inline constexpr int kDefaultTopLimit = 10;
inline constexpr int kMaxTopLimit = 100;
inline constexpr int kDefaultRadius = 5;
inline constexpr int kMaxRadius = 25;

}  // namespace protocol
