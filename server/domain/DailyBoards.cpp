/*
 * Keeps the daily boards, verifies results posted to them and answers a player's standing and the
 * day's top list. A posted claim passes the day's window check, then a replay against the computed
 * board, and only the replayed numbers reach the database. Both posting and viewing take boards
 * from a small cache shared under a mutex, and both read the standing through the same helper.
 * Board searches and replays run on the blocking pool, while the queries run on the engines of the
 * calling loop.
 */
#include "server/domain/DailyBoards.h"

#include <chrono>
#include <cstdlib>
#include <variant>

#include "protocol/Keys.h"
#include "protocol/Statuses.h"
#include "rules/DailyDate.h"
#include "server/domain/StageResults.h"
#include "server/storage/LoopEngines.h"
#include "server/support/ApiError.h"
#include "server/support/Metrics.h"

namespace server {

namespace {

using rules::DailyBoard;

constexpr std::size_t kKeptBoards = 8;  // today and the days around it

// Keeps one row per account and day, the best one. A lower or equal score fails the WHERE, so
// nothing is updated and RETURNING gives no row; verified_at then keeps its earlier time, which
// decides ties in the top list.
const PgQuery kDailyUpsert{
    "daily_result_upsert",
    "INSERT INTO daily_results (account_id, day, score, beads_cleared, stars, line)"
    " VALUES ($1, $2::date, $3, $4, $5, $6)"
    " ON CONFLICT (account_id, day) DO UPDATE SET score = EXCLUDED.score, beads_cleared = EXCLUDED.beads_cleared,"
    " stars = EXCLUDED.stars, line = EXCLUDED.line, verified_at = now()"
    " WHERE daily_results.score < EXCLUDED.score"
    " RETURNING score",
    6};
// The second count includes the account's own row, so it is at least 1 whenever a row comes back.
// No row means the account has no result that day.
const PgQuery kDailyStanding{"daily_standing",
                             "SELECT m.score, m.beads_cleared, m.stars,"
                             " (SELECT count(*) FROM daily_results d WHERE d.day = m.day AND d.score > m.score),"
                             " (SELECT count(*) FROM daily_results d WHERE d.day = m.day AND d.score <= m.score)"
                             " FROM daily_results m WHERE m.account_id = $1 AND m.day = $2::date",
                             2};
const PgQuery kDailyPlayers{"daily_players", "SELECT count(*) FROM daily_results WHERE day = $1::date", 1};
// The days played up to the day asked, as days before it: 0, 1, 2 ... while the streak holds (ten
// years at most).
const PgQuery kDailyStreak{"daily_streak",
                           "SELECT $2::date - day FROM daily_results WHERE account_id = $1 AND day <= $2::date"
                           " ORDER BY day DESC LIMIT 3660",
                           2};
// Equal scores share a rank, yet are listed by the earlier verified_at, then by account id: 900,
// 700, 700, 400 gives ranks 1, 2, 2, 4.
const PgQuery kDailyTop{"daily_top",
                        "SELECT d.account_id, a.display_name, d.score, d.stars,"
                        " (SELECT count(*) FROM daily_results b WHERE b.day = d.day AND b.score > d.score) + 1"
                        " FROM daily_results d JOIN accounts a ON a.id = d.account_id WHERE d.day = $1::date"
                        " ORDER BY d.score DESC, d.verified_at, d.account_id LIMIT 10",
                        1};

std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Relies on the offsets coming in ascending order, one per day. Offsets 0, 1, 2, 4 give 3, as the
// gap at 3 stops the count; a first offset of 1 means the day asked was not played and gives 0.
int streakOf(const PgRows& offsets) {
    int streak = 0;
    while (streak < offsets.size() && offsets.integer(streak, 0) == streak) ++streak;
    return streak;
}

}  // namespace

// An empty clock falls back to the system time; one passed in must count seconds since the Unix
// epoch as well.
DailyBoards::DailyBoards(asio::thread_pool& blocking, Metrics& metrics, Clock clock)
    : blocking_(blocking), metrics_(metrics), clock_(clock ? std::move(clock) : Clock(systemNow)) {}

std::vector<const PgQuery*> DailyBoards::queries() {
    return {&kDailyUpsert, &kDailyStanding, &kDailyPlayers, &kDailyStreak, &kDailyTop};
}

awaitable<DailyBoard> DailyBoards::board(std::int64_t day) {
    {
        // The lock ends with this block, before the co_await below: a mutex held over a suspension
        // would stall other threads and might be released on a different one.
        std::lock_guard lock(mutex_);
        if (const auto kept = boards_.find(day); kept != boards_.end()) co_return kept->second;
    }
    // Some tens of milliseconds of search: on the blocking threads, so no loop waits for it.
    auto compute = [day] { return rules::dailyBoard(day); };
    const DailyBoard computed = co_await offload(blocking_, compute);
    std::lock_guard lock(mutex_);
    // Two requests that both missed the cache may compute the same day; emplace then leaves the
    // entry already there.
    boards_.emplace(day, computed);
    const std::int64_t today = rules::utcDayOf(now());
    // Drops the day farthest from today, before or after it. With today 100 and days 97 to 104
    // kept, adding 90 makes nine and 90 itself goes, so the answer below comes from the local copy
    // and not from the map.
    while (boards_.size() > kKeptBoards) {
        auto farthest = boards_.begin();
        for (auto it = boards_.begin(); it != boards_.end(); ++it)
            if (std::llabs(it->first - today) > std::llabs(farthest->first - today)) farthest = it;
        boards_.erase(farthest);
    }
    co_return computed;
}

awaitable<DailyStanding> DailyBoards::standing(LoopEngines& engines, const std::string& account,
                                               const std::string& date, std::int64_t& playerCount, bool& found) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kDailyStanding, {account, date}});
    statements.push_back({&kDailyPlayers, {date}});
    statements.push_back({&kDailyStreak, {account, date}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    // Set before the early return, so the caller gets the number of players even when the account
    // has no result.
    playerCount = rows[1].integer(0, 0);
    DailyStanding standing;
    found = !rows[0].empty();
    if (!found) co_return standing;
    standing.score = static_cast<int>(rows[0].integer(0, 0));
    standing.beadsCleared = static_cast<int>(rows[0].integer(0, 1));
    standing.stars = static_cast<int>(rows[0].integer(0, 2));
    // Only higher scores count against the rank, so ties share it.
    standing.rank = rows[0].integer(0, 3) + 1;
    const std::int64_t atOrBelow = rows[0].integer(0, 4);
    // Whole percent, rounded down, of players at or below this score, the account included. For
    // 700 among 900, 700, 700, 400 that is 100 * 3 / 4 = 75.
    standing.percentile = playerCount > 0 ? static_cast<int>(100 * atOrBelow / playerCount) : 0;
    standing.streak = streakOf(rows[2]);
    co_return standing;
}

awaitable<DailyPosted> DailyBoards::post(LoopEngines& engines, std::int64_t accountId, DailyClaim claim) {
    // Checked first, so a claim outside the window costs neither a board search nor a replay.
    if (!rules::dailyWindow(claim.day).contains(now())) {
        metrics_.countRefusedLine("closed");
        throw ApiError(protocol::kUnprocessable,
                       "the board of " + rules::dayText(claim.day) + " does not take results now",
                       {{protocol::kReason, "closed"}});
    }
    const DailyBoard board = co_await this->board(claim.day);
    // Captures by reference: board and claim live in this coroutine's frame, which stays until the
    // offload is done.
    auto replay = [&board, &claim]() -> std::variant<rules::PlayLineReplay, ApiError> {
        try {
            return replayClaim(board.digits, claim.line, claim.score, claim.beadsCleared);
        } catch (const ApiError& e) {
            // A refusal travels back as a value, so it is counted and thrown in the coroutine;
            // other exceptions are not caught here.
            return e;
        }
    };
    const auto outcome = co_await offload(blocking_, replay);
    if (const ApiError* refusal = std::get_if<ApiError>(&outcome)) {
        metrics_.countRefusedLine(refusal->extra.value(protocol::kReason, "other"));
        throw *refusal;
    }
    const rules::PlayLineReplay verified = std::get<rules::PlayLineReplay>(outcome);
    const std::string account = std::to_string(accountId), date = rules::dayText(claim.day);
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kDailyUpsert,
                          {account, date, std::to_string(verified.score), std::to_string(verified.beadsCleared),
                           std::to_string(board.starsFor(verified.score)), claim.line}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    DailyPosted posted;
    // True for a first result as well as for a higher one.
    posted.improved = !rows[0].empty();
    bool found = false;
    // Read after the upsert has finished, so it shows the kept best: posting 700 over 900 answers
    // improved false and a standing of 900.
    posted.standing = co_await standing(engines, account, date, posted.playerCount, found);
    if (!found) throw std::runtime_error("a verified daily result is not in the table");
    co_return posted;
}

bool DailyBoards::viewable(std::int64_t day) const {
    const std::int64_t at = now();
    // A board stays viewable after its window closes. The lower bound is inclusive: the day
    // exactly kViewableDays before today is still shown.
    return rules::dailyWindow(day).opens <= at && day >= rules::utcDayOf(at) - kViewableDays;
}

awaitable<DailyDay> DailyBoards::day(LoopEngines& engines, std::int64_t accountId, std::int64_t day) {
    // Boards not yet open are not shown before their day, and old ones are not computed again
    // past a year: a request cannot make the server search boards without end.
    if (!viewable(day)) throw ApiError(protocol::kNotFound, "no board of " + rules::dayText(day) + " is shown");
    DailyDay answer;
    answer.board = co_await board(day);
    const std::string account = std::to_string(accountId), date = rules::dayText(day);
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kDailyTop, {date}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    // The rank is the last column of the query but the first field of an entry.
    for (int row = 0; row < rows[0].size(); ++row)
        answer.top.push_back({rows[0].integer(row, 4), rows[0].integer(row, 0), rows[0].text(row, 1),
                              static_cast<int>(rows[0].integer(row, 2)), static_cast<int>(rows[0].integer(row, 3))});
    bool found = false;
    const DailyStanding mine = co_await standing(engines, account, date, answer.playerCount, found);
    // Without a result of their own, the player still gets the board, the top list and the player
    // count, with me left unset.
    if (found) answer.me = mine;
    co_return answer;
}

}  // namespace server
