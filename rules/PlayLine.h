#pragma once
// A line of play: the cells pressed from a start board, in order, as the evidence of a stage
// result. The game records it, the cloud carries it with the best it reached, and the server
// replays it on the stage's board to find the result it truly reaches.
//
// Text form: two decimal digits per press, the pressed cell's index col * 10 + row ("07" is
// column 0, row 7; "93" column 9, row 3), no separators; the empty text is the line of no
// press. Every press removes two beads at least, so a line is at most half the beads of its
// start board long, and never above kMaxLinePresses (100 characters): a longer text is refused
// before any replay.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/BoardRules.h"

namespace rules {

inline constexpr int kMaxLinePresses = BoardRules::kCells / 2;
inline constexpr std::size_t kMaxLineText = 2 * static_cast<std::size_t>(kMaxLinePresses);

// The text of a line; cells are indices 0 .. kCells - 1.
std::string encodeLine(std::span<const std::uint8_t> cells);

// The presses of a line text; nullopt for an odd length, a character other than a digit, or a
// text above kMaxLineText.
std::optional<std::vector<std::uint8_t>> decodeLine(std::string_view text);

// What a replay of a line found: the result it reaches, or the first press that cannot be played.
struct PlayLineReplay {
    enum class Fault {
        None,
        EmptyCell,  // the press names a cell without a bead
        LoneBead,   // the pressed bead has no same-coloured neighbour: nothing is removed
        AfterEnd,   // the board had no move left before this press
        TooLong,    // more presses than half the start board's beads: refused before any is played
        BadBoard,   // the start layout is not one digit per cell
    };
    Fault fault = Fault::None;
    int faultAt = -1;  // index of the faulty press, -1 without a fault
    int score = 0;     // the points of the presses played (each group n * (n + 1))
    int beadsCleared = 0;
    bool ended = false;  // no move is left after the last press
    bool ok() const { return fault == Fault::None; }
};

// Plays the presses on the start layout (one digit per cell) in order, stopping at the first
// that is not a move. The layout is taken as text so that every caller, whatever its build's
// instruction set, reaches the rules library's own board.
PlayLineReplay replayLine(std::string_view startDigits, std::span<const std::uint8_t> cells);

// A short reason for a fault ("" for none), for logs and answers.
const char* faultText(PlayLineReplay::Fault fault);

}  // namespace rules
