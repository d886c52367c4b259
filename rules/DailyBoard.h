#pragma once
// The daily board: one board a day for every player, made from the day alone. The stage
// layouts draw it from a seed of the day; its three score targets come from the solver at a
// fixed effort counted in positions and from random games of seeds of the day. Nothing in it
// reads the clock, iterates an unordered container or depends on a rounding of floating point,
// so the game and the server (and builds for any instruction set) compute the same board and
// targets, byte for byte. The board is judged by score, like a stage of the S set.
//
// Changing any draw or constant here changes the boards of past days, whose results the server
// has kept: the tests pin a few days' boards.
#include <array>
#include <cstdint>
#include <string>

namespace rules {

inline constexpr std::int64_t kDailySolverEffort = 60'000;  // positions of the solver's one beam run
inline constexpr int kDailyRandomGames = 64;                // single random games that place the targets
inline constexpr int kDailyTargetStep = 5;                  // targets are multiples of this

struct DailyBoard {
    std::int64_t day = 0;
    std::string digits;            // the start layout, one digit per cell
    int colours = 0;               // colours on the board
    std::array<int, 3> targets{};  // scores for one, two and three stars (one star is the pass mark)
    int solverScore = 0;           // what the solver's line reached; three stars never ask more

    int starsFor(int score) const {
        return score >= targets[2] ? 3 : score >= targets[1] ? 2 : score >= targets[0] ? 1 : 0;
    }
    friend bool operator==(const DailyBoard&, const DailyBoard&) = default;
};

// Day `day`'s board (days from 1970-01-01, see DailyDate.h), on the rules library's board.
DailyBoard dailyBoard(std::int64_t day);

// The same on the board without bit-gather gravity: what a build for a machine without BMI2
// computes. Tests hold the two equal.
DailyBoard dailyBoardPortable(std::int64_t day);

// The board as one line of text, "YYYY-MM-DD digits one two three": the bytes both sides compare.
std::string dailyBoardText(const DailyBoard& board);

}  // namespace rules
