#pragma once
// A line of play found by a search: the moves from the start board, each as the search
// position of the cell pressed, and the line's value under the search's objective.
#include <cstdint>
#include <vector>

namespace rules {

struct SearchLine {
    std::vector<std::uint16_t> moves;
    int value = -1;  // below every real value: no line yet

    bool betterThan(const SearchLine& other) const { return value > other.value; }
};

}  // namespace rules
