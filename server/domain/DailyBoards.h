#pragma once
// The daily board's results. The board of a day is computed from the date (rules/DailyBoard.h),
// as the game computes it; a post names the day, the line of play and the result it claims, and
// the server replays the line on that board, keeping each player's best verified result of the
// day. A day takes results only within its window (rules/DailyDate.h: from its start at UTC+14
// to 24 h past its end at UTC-12), so a game played offline is kept when it is posted in time.
//
// Each post and each look at a day answers with the player's rank of the day (1 + the players
// with a higher score: equal scores share a rank), the percentile (the share of the day's players
// whose score is at or below the player's, in whole percent, rounded down) and the streak (the
// days in a row with a result, ending at the day asked about).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rules/DailyBoard.h"
#include "server/storage/PgPipeline.h"
#include "server/support/AsioSupport.h"

namespace server {

struct LoopEngines;
class Metrics;

struct DailyClaim {
    std::int64_t day = 0;  // days from 1970-01-01
    std::string line;
    int score = 0;
    int beadsCleared = 0;
};

struct DailyStanding {
    int score = 0;
    int beadsCleared = 0;
    int stars = 0;
    std::int64_t rank = 0;
    int percentile = 0;
    int streak = 0;
};

struct DailyEntry {
    std::int64_t rank = 0;
    std::int64_t accountId = 0;
    std::string displayName;
    int score = 0;
    int stars = 0;
};

struct DailyDay {
    rules::DailyBoard board;
    std::int64_t playerCount = 0;
    std::vector<DailyEntry> top;      // the best ten, best first
    std::optional<DailyStanding> me;  // nullopt before the player's first result of the day
};

struct DailyPosted {
    bool improved = false;  // the result beat the player's best of the day (or was the first)
    std::int64_t playerCount = 0;
    DailyStanding standing;  // after the post
};

class DailyBoards {
public:
    static constexpr int kTopCount = 10;
    static constexpr int kViewableDays = 366;  // how far back a day's board and top can be looked at
    // The moment now, in seconds since 1970-01-01 UTC.
    using Clock = std::function<std::int64_t()>;

    DailyBoards(asio::thread_pool& blocking, Metrics& metrics, Clock clock = {});

    // The board of a day, computed once on the blocking threads and kept for the days near today.
    awaitable<rules::DailyBoard> board(std::int64_t day);

    // 422 "closed" outside the day's window; the replay's refusals as for stage results.
    awaitable<DailyPosted> post(LoopEngines& engines, std::int64_t accountId, DailyClaim claim);
    // Whether a day's board can be looked at now: open already, and within kViewableDays of today.
    bool viewable(std::int64_t day) const;
    // The day's board, its top ten and the player's standing; 404 for a day not viewable.
    awaitable<DailyDay> day(LoopEngines& engines, std::int64_t accountId, std::int64_t day);

    std::int64_t now() const { return clock_(); }

    static std::vector<const PgQuery*> queries();

private:
    awaitable<DailyStanding> standing(LoopEngines& engines, const std::string& account, const std::string& date,
                                      std::int64_t& playerCount, bool& found);

    asio::thread_pool& blocking_;
    Metrics& metrics_;
    Clock clock_;
    std::mutex mutex_;
    std::map<std::int64_t, rules::DailyBoard> boards_;  // by day; a few days only
};

}  // namespace server
