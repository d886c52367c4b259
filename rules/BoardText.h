#pragma once
// Boards in the common text form of SameGame test sets: one line per row, top row first, the
// colours of the row separated by white space; boards separated by one or more blank lines. A
// colour 9 is an empty cell, as in the stage layouts. A line of n * n digits without spaces
// (n >= 4) is a whole square board in the stage layout order (a stage's BeadData: column by
// column from the left, each from the bottom).
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

struct TextBoard {
    int cols = 0;
    int rows = 0;
    std::vector<int> cells;  // by cell index col * rows + row, row 0 at the bottom; 9: empty
    int firstLine = 0;       // line number (from 1) of the board's top row in the text
};

class BoardTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads every board of the text. Colours are whole numbers 0 to 8, 9 for no bead. Throws BoardTextError,
// naming the line, for any other token, a row of another length than the board's first row,
// or a text without boards.
std::vector<TextBoard> parseBoardTexts(std::string_view text);

}  // namespace rules
