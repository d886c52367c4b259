#pragma once
// Standard Base64 (RFC 4648, with padding), as the save lines and the services' slot bodies carry it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace persist {

std::string encodeBase64(const std::vector<std::uint8_t>& bytes);
// Only the canonical form is accepted: full quads, "=" only at the very end, and no stray bits
// under the padding, so that every accepted text has exactly one byte string. Throws
// std::invalid_argument saying what is wrong.
std::vector<std::uint8_t> decodeBase64(std::string_view text);

}  // namespace persist
