/*
 * Turns lines of presses into digit text and back, and replays a line on a start layout to find
 * its score. Decoding checks only the form of the text; whether each press is a move is settled by
 * the replay. The replay refuses a bad layout or an overlong line first, then plays until the end
 * or the first fault, keeping the totals reached so far.
 */
#include "rules/PlayLine.h"

namespace rules {

static_assert(BoardRules::kCells <= 100, "a press is written as two decimal digits");

// Cells must be below 100: a larger one gives a tens character that is not a digit.
std::string encodeLine(std::span<const std::uint8_t> cells) {
    std::string text;
    text.reserve(cells.size() * 2);
    for (const std::uint8_t cell : cells) {
        text.push_back(static_cast<char>('0' + cell / 10));
        text.push_back(static_cast<char>('0' + cell % 10));
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decodeLine(std::string_view text) {
    if (text.size() % 2 != 0 || text.size() > kMaxLineText) return std::nullopt;
    std::vector<std::uint8_t> cells;
    cells.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const char tens = text[i], ones = text[i + 1];
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return std::nullopt;
        // "42" gives 4 * 10 + 2 = 42, so a decoded cell is at most 99.
        cells.push_back(static_cast<std::uint8_t>((tens - '0') * 10 + (ones - '0')));
    }
    return cells;
}

PlayLineReplay replayLine(std::string_view startDigits, std::span<const std::uint8_t> cells) {
    PlayLineReplay replay;
    auto board = BoardRules::fromDigits(startDigits);
    if (!board) {
        replay.fault = PlayLineReplay::Fault::BadBoard;
        return replay;
    }
    // Seven beads allow at most three presses. faultAt stays -1 here, as no single press is to
    // blame.
    if (cells.size() > static_cast<std::size_t>(board->beadCount() / 2)) {
        replay.fault = PlayLineReplay::Fault::TooLong;
        return replay;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Cell 42 is column 4, row 2.
        const int col = cells[i] / BoardRules::kRows, row = cells[i] % BoardRules::kRows;
        auto fail = [&](PlayLineReplay::Fault fault) {
            replay.fault = fault;
            replay.faultAt = static_cast<int>(i);
            return replay;
        };
        // Tested before the cell itself, so once the board has ended even a press on an empty cell
        // counts as AfterEnd.
        if (!board->hasMove()) return fail(PlayLineReplay::Fault::AfterEnd);
        if (board->colourAt(col, row) == kEmptyCell) return fail(PlayLineReplay::Fault::EmptyCell);
        const int removed = board->press(col, row);
        if (removed < 2) return fail(PlayLineReplay::Fault::LoneBead);
        // A group of three adds 3 * 4 = 12 points.
        replay.score += groupScore(removed);
        replay.beadsCleared += removed;
    }
    // Set only when every press was played; an empty line on a board without moves is therefore
    // ended and without fault.
    replay.ended = !board->hasMove();
    return replay;
}

const char* faultText(PlayLineReplay::Fault fault) {
    switch (fault) {
        case PlayLineReplay::Fault::None: return "";
        case PlayLineReplay::Fault::EmptyCell: return "a press on an empty cell";
        case PlayLineReplay::Fault::LoneBead: return "a press on a bead without a same-coloured neighbour";
        case PlayLineReplay::Fault::AfterEnd: return "a press after the end of the board";
        case PlayLineReplay::Fault::TooLong: return "more presses than the board has pairs of beads";
        case PlayLineReplay::Fault::BadBoard: return "the start board is not one digit per cell";
    }
    return "";
}

}  // namespace rules
