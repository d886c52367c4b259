#pragma once
// The values a layout holds per cell, for the rules and the scene board alike: a colour index
// 0 .. kColourLimit - 1, or kEmptyCell for a cell without a bead.

namespace rules {

inline constexpr int kEmptyCell = 9;    // layout value of a cell without a bead
inline constexpr int kColourLimit = 9;  // colour indices are 0 .. kColourLimit - 1

}  // namespace rules
