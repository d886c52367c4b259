#include "rules/BoardText.h"

#include <charconv>

namespace rules {
namespace {

constexpr int kEmptyCellValue = 9;

std::vector<std::string_view> tokensOf(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        if (at > start) tokens.push_back(line.substr(start, at - start));
    }
    return tokens;
}

int colourOf(std::string_view token, int lineNumber) {
    int colour = -1;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), colour);
    if (error != std::errc() || end != token.data() + token.size() || colour < 0 || colour > kEmptyCellValue)
        throw BoardTextError("line " + std::to_string(lineNumber) + ": \"" + std::string(token) +
                             "\" is not a colour 0 to 8 or 9 for an empty cell");
    return colour;
}

int squareSide(int cells) {
    for (int side = 4; side * side <= cells; ++side)
        if (side * side == cells) return side;
    return 0;
}

// A line that is one run of n * n digits (n >= 4) is a square stage layout in cell-index order.
bool isLayoutLine(const std::vector<std::string_view>& tokens) {
    if (tokens.size() != 1 || tokens[0].size() < 16) return false;
    for (const char ch : tokens[0])
        if (ch < '0' || ch > '9') return false;
    const int side = squareSide(static_cast<int>(tokens[0].size()));
    return side > 0;
}

// Turns the rows read (top first) into a board in cell-index order.
TextBoard boardOf(const std::vector<std::vector<int>>& rowsTopFirst, int firstLine) {
    TextBoard board;
    board.rows = static_cast<int>(rowsTopFirst.size());
    board.cols = static_cast<int>(rowsTopFirst.front().size());
    board.firstLine = firstLine;
    board.cells.assign(static_cast<std::size_t>(board.cols * board.rows), 9);
    for (int line = 0; line < board.rows; ++line) {
        const int row = board.rows - 1 - line;
        for (int col = 0; col < board.cols; ++col) board.cells[col * board.rows + row] = rowsTopFirst[line][col];
    }
    return board;
}

TextBoard layoutBoard(std::string_view digits, int lineNumber) {
    TextBoard board;
    board.cols = board.rows = squareSide(static_cast<int>(digits.size()));
    board.firstLine = lineNumber;
    for (const char ch : digits) board.cells.push_back(ch - '0');
    return board;
}

}  // namespace

std::vector<TextBoard> parseBoardTexts(std::string_view text) {
    std::vector<TextBoard> boards;
    std::vector<std::vector<int>> rows;
    int firstLine = 0;
    int lineNumber = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        const auto tokens = tokensOf(line);
        if (tokens.empty()) {
            if (!rows.empty()) boards.push_back(boardOf(rows, firstLine));
            rows.clear();
            continue;
        }
        if (isLayoutLine(tokens)) {
            if (!rows.empty()) boards.push_back(boardOf(rows, firstLine));
            rows.clear();
            boards.push_back(layoutBoard(tokens[0], lineNumber));
            continue;
        }
        if (rows.empty()) firstLine = lineNumber;
        std::vector<int> row;
        for (std::string_view token : tokens) row.push_back(colourOf(token, lineNumber));
        if (!rows.empty() && row.size() != rows.front().size())
            throw BoardTextError("line " + std::to_string(lineNumber) + ": " + std::to_string(row.size()) +
                                 " colours where the board's first row has " + std::to_string(rows.front().size()));
        rows.push_back(std::move(row));
    }
    if (!rows.empty()) boards.push_back(boardOf(rows, firstLine));
    if (boards.empty()) throw BoardTextError("no board in the text");
    return boards;
}

}  // namespace rules
