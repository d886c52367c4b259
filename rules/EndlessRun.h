#pragma once
// An endless run that can be proved: its draws come from a seed, so the start board and every
// refill are the same wherever the seed is known, and a record of its moves replays to its score.
//
// Draws: the start board takes one colour per cell in cell order, and each refill one colour per
// cell of every completely empty column (from the leftmost, bottom to top), as the board draws
// them with the platform's generator: uniform over the four endless colours. A refill places a
// bead only where the board had a piece free for it, which depends on when the player pressed
// (a removed piece is free 0.3 s after its removal); so each move records how many of its drawn
// cells were filled, always the first ones in drawing order.
//
// Text form of the moves: four decimal digits per move, the pressed cell (col * 10 + row) and the
// number of refilled cells ("4102" presses column 4, row 1, and fills two cells).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/BoardRules.h"

namespace rules {

inline constexpr int kEndlessColours = 4;
// A run longer than this is refused before any move is replayed: the cost of a replay is bounded.
inline constexpr int kMaxEndlessMoves = 4000;
inline constexpr std::size_t kMaxEndlessText = 4 * static_cast<std::size_t>(kMaxEndlessMoves);

// The draws of one run: SplitMix64 from the seed, a colour from the top two bits of each output
// (uniform over 0..3, as the platform's range(0, 4) is).
class EndlessDraws {
public:
    explicit EndlessDraws(std::uint64_t seed) : state_(seed) {}
    int colour();

private:
    std::uint64_t state_;
};

// The start layout of a run: a colour per cell in cell order.
std::string endlessStartLayout(EndlessDraws& draws);

struct EndlessMove {
    std::uint8_t cell = 0;   // the pressed cell, col * 10 + row
    std::uint8_t fills = 0;  // how many of the move's drawn refill cells got a bead
    friend bool operator==(const EndlessMove&, const EndlessMove&) = default;
};

std::string encodeEndlessMoves(std::span<const EndlessMove> moves);
// nullopt for a length not a multiple of four, a character other than a digit, a cell above 99 is
// impossible (two digits), or a text above kMaxEndlessText.
std::optional<std::vector<EndlessMove>> decodeEndlessMoves(std::string_view text);

// What the replay of a run found: its score, or the first move that cannot be played.
struct EndlessReplay {
    enum class Fault {
        None,
        EmptyCell,     // the press names a cell without a bead
        LoneBead,      // the pressed bead has no same-coloured neighbour
        AfterEnd,      // the board had no move left before this press
        TooManyFills,  // more refilled cells than the move drew, or than pieces could be free
        TooLong,       // more moves than the run allows, or than its beads can give: refused unplayed
    };
    Fault fault = Fault::None;
    int faultAt = -1;
    std::int64_t score = 0;
    int moves = 0;       // moves played
    bool ended = false;  // no move is left after the last one
    bool ok() const { return fault == Fault::None; }
};

// Refills the completely empty columns of a layout after a removal: draws a colour for each of
// their cells (leftmost column first, bottom to top) and places the first `fills` of them.
// Returns the number of cells drawn.
int refillEmptyColumns(std::string& digits, EndlessDraws& draws, int fills);

// Plays the run from the seed's start board.
EndlessReplay replayEndlessRun(std::uint64_t seed, std::span<const EndlessMove> moves);

// A run of random moves from the seed's start board by a player who waits for every refill (each
// move fills as many drawn cells as pieces are free), until no move is left or maxMoves; for the
// tools, the tests and the bench.
std::vector<EndlessMove> randomEndlessRun(std::uint64_t seed, std::uint64_t playerSeed, int maxMoves);

const char* faultText(EndlessReplay::Fault fault);

}  // namespace rules
