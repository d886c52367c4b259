#pragma once
// The board's invariants as code, checked after every frame in test and debug builds and on
// demand (the runner's `check`). Each violation names its invariant and the cell or piece.
//
// A piece is "in play" when a non-empty cell names it; every other piece is "hidden". A piece
// is "at rest" when none of its glide, resize or removal routines runs: only then must it stand
// exactly where its cell says and at its cell's size.
//
// Some invariants compare with what the previous check saw (the layout a move started from,
// the start record, the size of hidden pieces), so one BoardWatch follows one board.
#include <string>
#include <vector>

class BeadMgr;

namespace game::boardcheck {

struct Violation {
    std::string invariant;  // a stable name, used to tell one fault from another
    std::string detail;     // the cell, piece or value at fault
    std::string text() const { return invariant + ": " + detail; }
};

// What the board cannot see for itself.
struct Context {
    bool pressPending = false;  // a pointer press has not been released yet
    long long frame = 0;        // the frame just run; the checks between frames need the one before
};

class BoardWatch {
public:
    // Checks the board as it stands and remembers what the checks that follow frames need.
    std::vector<Violation> check(const BeadMgr& board, const Context& context);
    // Checks the scores and counts of the game state alone.
    static std::vector<Violation> checkScores();

private:
    void checkMove(const BeadMgr& board, std::vector<Violation>& out) const;
    void checkStart(const BeadMgr& board, std::vector<Violation>& out) const;
    void checkLedger(const BeadMgr& board, const std::vector<int>& layout, std::vector<Violation>& out) const;
    void checkHiddenPieces(const BeadMgr& board, const std::vector<bool>& inPlay, std::vector<Violation>& out) const;

    bool followsLastCheck_ = false;  // this check comes one frame after the last one
    long long lastFrame_ = -2;
    std::vector<int> lastLayout_;   // the grid's colours when the last check ran
    size_t lastTurns_ = 0;          // undo records then
    std::vector<int> lastStart_;    // the start record's layout then
    std::vector<float> lastScale_;  // each piece's size then
    // Automatic runs shrink removed pieces where they stand instead of parking them; those
    // shrinks end 0.3 s after the run stopped.
    long long autoEndFrame_ = -1;
};

}  // namespace game::boardcheck
