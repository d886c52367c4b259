#pragma once
// What the player's saved progress does not hold about how they play: the games played to their
// end, the scores of the last endless games, and the stages whose best result came in a game
// helped by a hint. One small file in the data folder beside the progress, one cipher line per
// record, written whole; a file that is missing (an older save) is an empty history.
//
// File lines (each enciphered on its own like the other saves):
//   "G" + games played                     (decimal)
//   "E" + an endless score                 (decimal, oldest first, at most kEndlessKept lines)
//   "H" + set letter ("S" or "B") + stage  (decimal stage index, zero-based)
#include <cstdint>
#include <deque>
#include <set>
#include <string>

class PlayHistory {
public:
    static constexpr std::size_t kEndlessKept = 50;
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    static constexpr const char* kFileName = "/PlayHistory.icfg";

    std::int64_t gamesPlayed = 0;
    std::deque<std::int64_t> endlessScores;  // oldest first
    std::set<int> hintedS, hintedB;          // stage indices

    void countGame() { ++gamesPlayed; }
    void addEndlessScore(std::int64_t score);
    std::set<int>& hinted(bool setS) { return setS ? hintedS : hintedB; }
    const std::set<int>& hinted(bool setS) const { return setS ? hintedS : hintedB; }
    bool isHinted(bool setS, int stage) const { return hinted(setS).count(stage) != 0; }
    // Marks or unmarks a stage; true when that changed anything.
    bool setHinted(bool setS, int stage, bool hinted);

    // The plain lines of the file, in order.
    std::string plainText() const;
    // Reads plain lines into a fresh history. Throws std::invalid_argument naming the first line
    // that is not a record, leaving `into` unchanged.
    static void parsePlain(const std::string& text, PlayHistory& into);
};
