#pragma once
// Boards in the common text form of SameGame test sets: one line per row, top row first, the
// colours of the row separated by white space; boards separated by one or more blank lines.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumen::game {

struct TextBoard {
    int cols = 0;
    int rows = 0;
    std::vector<int> cells;  // by cell index col * rows + row, row 0 at the bottom
    int firstLine = 0;       // line number (from 1) of the board's top row in the text
};

class BoardTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads every board of the text. Colours are whole numbers 0 to 8. Throws BoardTextError,
// naming the line, for any other token, a row of another length than the board's first row,
// or a text without boards.
std::vector<TextBoard> parseBoardTexts(std::string_view text);

}  // namespace lumen::game
