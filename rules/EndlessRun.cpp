/*
 * Generates, encodes and checks endless runs, in which columns emptied by a press are refilled
 * with new beads. A run is a seed plus a list of moves: the seed fixes the start board and the
 * refill colours through one EndlessDraws, and each move names the pressed cell and how many drawn
 * cells were filled. replayEndlessRun and randomEndlessRun must take draws in the same order,
 * start layout first and then the refills after each press, or their boards part.
 */
#include "rules/EndlessRun.h"

#include <algorithm>

namespace rules {

namespace {

constexpr int kCols = BoardRules::kCols;
constexpr int kRows = BoardRules::kRows;
constexpr int kCells = BoardRules::kCells;
static_assert(kCells <= 100, "a press is written as two decimal digits");

bool columnEmpty(const std::string& digits, int col) {
    for (int row = 0; row < kRows; ++row)
        if (digits[static_cast<std::size_t>(col * kRows + row)] - '0' != kEmptyCell) return false;
    return true;
}

int emptyColumns(const BoardRules& board) {
    // Columns are packed to the left after every removal: the empty ones are the rightmost.
    int empty = 0;
    // Looking at row 0 alone relies on beads having settled to the bottom of their column.
    for (int col = kCols - 1; col >= 0 && board.colourAt(col, 0) == kEmptyCell; --col) ++empty;
    return empty;
}

}  // namespace

// A SplitMix64 step: the state moves on by a constant and the result is mixed from a copy, so the
// n-th colour depends only on the starting state and n.
int EndlessDraws::colour() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    static_assert(kEndlessColours == 4, "a colour is two bits of a draw");
    return static_cast<int>(z >> 62);
}

// Uses up the first kCells draws, which leaves the generator where the first refill must begin.
std::string endlessStartLayout(EndlessDraws& draws) {
    std::string digits(static_cast<std::size_t>(kCells), '0');
    for (char& cell : digits) cell = static_cast<char>('0' + draws.colour());
    return digits;
}

// Writes four digits a move, cell then fills: cell 7 with 12 fills becomes "0712". Both values
// must be below 100 to come back from decodeEndlessMoves.
std::string encodeEndlessMoves(std::span<const EndlessMove> moves) {
    std::string text;
    text.reserve(moves.size() * 4);
    for (const EndlessMove& move : moves)
        for (const int value : {static_cast<int>(move.cell), static_cast<int>(move.fills)}) {
            text.push_back(static_cast<char>('0' + value / 10 % 10));
            text.push_back(static_cast<char>('0' + value % 10));
        }
    return text;
}

// Checks the form only; an empty text is a run without moves. Whether a cell is on the board or a
// fill is allowed is left to replayEndlessRun.
std::optional<std::vector<EndlessMove>> decodeEndlessMoves(std::string_view text) {
    if (text.size() % 4 != 0 || text.size() > kMaxEndlessText) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::vector<EndlessMove> moves;
    moves.reserve(text.size() / 4);
    for (std::size_t i = 0; i < text.size(); i += 4)
        moves.push_back({static_cast<std::uint8_t>((text[i] - '0') * 10 + (text[i + 1] - '0')),
                         static_cast<std::uint8_t>((text[i + 2] - '0') * 10 + (text[i + 3] - '0'))});
    return moves;
}

// Fills from the left column and from the bottom up, so the beads leave no gaps: with two empty
// columns and kRows + 3 fills, the first column is full and the second holds three beads at its
// bottom. Returns the cells drawn, not the cells filled.
int refillEmptyColumns(std::string& digits, EndlessDraws& draws, int fills) {
    int drawn = 0;
    for (int col = 0; col < kCols; ++col) {
        if (!columnEmpty(digits, col)) continue;
        for (int row = 0; row < kRows; ++row, ++drawn) {
            const int k = draws.colour();  // drawn whether or not a piece is free for the cell
            // Since the draws depend only on how many columns are empty, the fill count does not
            // shift the colours of later refills.
            if (drawn < fills) digits[static_cast<std::size_t>(col * kRows + row)] = static_cast<char>('0' + k);
        }
    }
    return drawn;
}

// Plays the moves on a board of its own and stops at the first one that breaks a rule;
// replay.moves then counts the moves accepted before it.
EndlessReplay replayEndlessRun(std::uint64_t seed, std::span<const EndlessMove> moves) {
    EndlessReplay replay;
    // Each move removes two beads at least, and beads come only from the start board and the fills.
    long long beads = kCells;
    for (const EndlessMove& move : moves) beads += move.fills;
    // Bounds the work before any board is built. Without fills, a run can have kCells / 2 moves at
    // most.
    if (moves.size() > static_cast<std::size_t>(kMaxEndlessMoves) || 2 * static_cast<long long>(moves.size()) > beads) {
        replay.fault = EndlessReplay::Fault::TooLong;
        return replay;
    }
    EndlessDraws draws(seed);
    std::string digits = endlessStartLayout(draws);
    BoardRules board = *BoardRules::fromDigits(digits);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const EndlessMove move = moves[i];
        auto fail = [&](EndlessReplay::Fault fault) {
            replay.fault = fault;
            replay.faultAt = static_cast<int>(i);
            return replay;
        };
        // Tested before the cell, so a press on a finished board is reported as AfterEnd even
        // where the cell is empty.
        if (!board.hasMove()) return fail(EndlessReplay::Fault::AfterEnd);
        const int col = move.cell / kRows, row = move.cell % kRows;
        // The range test must come first: a two-digit cell can lie beyond the board, and colourAt
        // would then get a column that does not exist.
        if (move.cell >= kCells || board.colourAt(col, row) == kEmptyCell) return fail(EndlessReplay::Fault::EmptyCell);
        const int removed = board.press(col, row);
        if (removed < 2) return fail(EndlessReplay::Fault::LoneBead);
        replay.score += groupScore(removed);
        // A refilled cell takes a piece off the board whose removal is over: not one of this move's.
        const int drawn = emptyColumns(board) * kRows;
        // There are kCells pieces in all. If the first move removes 10 from the full board, free
        // is kCells - (kCells - 10) - 10 = 0; if the next removes 4, those first 10 are free.
        const int free = kCells - board.beadCount() - removed;
        if (move.fills > drawn || move.fills > free) return fail(EndlessReplay::Fault::TooManyFills);
        // Runs even when move.fills is 0, because the draws for the emptied columns have to be
        // used up.
        if (drawn > 0) {
            digits = board.toDigits();
            refillEmptyColumns(digits, draws, move.fills);
            board.setDigits(digits);
        }
        ++replay.moves;
    }
    replay.ended = !board.hasMove();
    return replay;
}

std::vector<EndlessMove> randomEndlessRun(std::uint64_t seed, std::uint64_t playerSeed, int maxMoves) {
    // The player has a generator of its own, so that picking moves takes no draws from the board's
    // colours.
    EndlessDraws draws(seed), player(playerSeed);
    std::string digits = endlessStartLayout(draws);
    BoardRules board = *BoardRules::fromDigits(digits);
    std::vector<EndlessMove> run;
    BoardRules::MoveList moves;
    while (static_cast<int>(run.size()) < maxMoves) {
        const int count = board.listMoves(moves);
        if (count == 0) break;
        // Two draws of the player's generator make a uniform pick among up to 16 moves well enough;
        // any spread serves, the run only has to be a legal one.
        std::uint64_t pick = 0;
        // Sixteen two-bit draws build a 32-bit number, which the remainder below maps to a move.
        for (int k = 0; k < 16; ++k) pick = pick * 4 + static_cast<std::uint64_t>(player.colour());
        const BoardRules::Move& move = moves[static_cast<std::size_t>(pick % static_cast<std::uint64_t>(count))];
        const int removed = board.press(move.col, move.row);
        const int drawn = emptyColumns(board) * kRows;
        // The largest fill count that replayEndlessRun accepts for this press.
        const int fills = std::min(drawn, kCells - board.beadCount() - removed);
        if (drawn > 0) {
            digits = board.toDigits();
            refillEmptyColumns(digits, draws, fills);
            board.setDigits(digits);
        }
        // The cell index is the one the replay splits again with / kRows and % kRows.
        run.push_back({static_cast<std::uint8_t>(move.col * kRows + move.row), static_cast<std::uint8_t>(fills)});
    }
    return run;
}

const char* faultText(EndlessReplay::Fault fault) {
    switch (fault) {
        case EndlessReplay::Fault::None: return "";
        case EndlessReplay::Fault::EmptyCell: return "a press on an empty cell";
        case EndlessReplay::Fault::LoneBead: return "a press on a bead without a same-coloured neighbour";
        case EndlessReplay::Fault::AfterEnd: return "a press after the end of the board";
        case EndlessReplay::Fault::TooManyFills: return "more refilled cells than the move drew or had pieces for";
        case EndlessReplay::Fault::TooLong: return "more moves than the run allows or its beads can give";
    }
    // Reached only by a value that is none of the named faults.
    return "";
}

}  // namespace rules
