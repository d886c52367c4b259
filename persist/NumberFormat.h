#pragma once
// Number texts of the panels, and the integer parser of the stage readers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace persist {

// "#,##0": a whole number with thousands grouping ("12,345", "-1,000", "0").
std::string formatGrouped(std::int64_t value);

// The standard signed 32-bit decimal parser: white space (tab to carriage return, space) around
// the digits and one leading sign are accepted; nothing when the text is not such a number or
// does not fit 32 bits.
std::optional<int> parseDecimalInt32(std::string_view text);

}  // namespace persist
