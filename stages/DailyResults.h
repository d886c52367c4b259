#pragma once
// The player's results on the daily boards, kept on this device: each day's best with the line
// of play that reached it, and whether the server holds that best. A best reached offline waits
// here and is posted when the server answers again, while its day still takes results
// (rules/DailyDate.h); a closed day keeps its result for the player's own record.
//
// File lines (each enciphered on its own like the other saves), one per day, oldest first:
//   "YYYY-MM-DD score beads stars posted line"   (posted 0 or 1; line as rules/PlayLine.h, "-" for none)
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rules/DailyBoard.h"

namespace stages {
// The board of a day as the game computes it (the portable board, the same as the server's), kept
// for the few days last asked: some tens of milliseconds to compute. Main thread only.
const rules::DailyBoard& dailyBoardOf(std::int64_t day);
}  // namespace stages

class DailyResults {
public:
    static constexpr const char* kFileName = "/DailyResults.icfg";
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    static constexpr std::size_t kKeptDays = 800;  // the oldest go first

    struct Day {
        std::int64_t day = 0;
        int score = 0;
        int beadsCleared = 0;
        int stars = 0;
        bool posted = false;
        std::string line;
        friend bool operator==(const Day&, const Day&) = default;
    };

    std::map<std::int64_t, Day> days;

    // Keeps a day's result when it beats the kept one by score: true when it did (and it then
    // waits to be posted).
    bool record(const Day& result);
    // The kept bests the server does not hold yet whose days still take results at `now`
    // (seconds since 1970-01-01 UTC), oldest first.
    std::vector<Day> unposted(std::int64_t now) const;
    // The server holds the kept best of the day with this score: true when that changed anything.
    bool markPosted(std::int64_t day, int score);
    // Days in a row with a result, ending at `day`.
    int streakEndingAt(std::int64_t day) const;

    std::string plainText() const;
    // Reads plain lines into a fresh record. Throws std::invalid_argument naming the first line
    // that is not a day's result, leaving `into` unchanged.
    static void parsePlain(const std::string& text, DailyResults& into);
};
