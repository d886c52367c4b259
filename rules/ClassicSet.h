#pragma once
// A seeded set of boards in the form of the classic SameGame test set: 20 random 15 x 15 boards
// of five colours, each cell drawn uniformly. The published set itself is not in the repository;
// this one stands in for it in the benchmarks and the tests, the same on every platform.
#include "rules/BoardRules.h"

#include <cstdint>
#include <vector>

namespace rules {

using ClassicBoard = BasicBoardRules<15, 15, kRulesGravity>;

inline constexpr std::uint64_t kClassicSetSeed = 20260601;
inline constexpr int kClassicSetSize = 20;

std::vector<ClassicBoard> classicBoardSet(std::uint64_t seed = kClassicSetSeed, int count = kClassicSetSize,
                                          int colours = 5);

}  // namespace rules
