/*
 * Keeps each account's best score per board and answers ranks, pages and names. PostgreSQL holds
 * the scores; Redis holds a set per board that can be refilled from them. A post writes the table
 * first and then reads its rank, while reads go straight to the ranks; both pass through ranked(),
 * which tries Redis, refills a missing set once and otherwise counts in SQL. The two sources must
 * agree on one order, score and then account id, both descending, and equal scores share a rank.
 */
#include "server/domain/Leaderboards.h"

#include <algorithm>
#include <map>

#include "protocol/Statuses.h"
#include "server/support/ApiError.h"
#include "server/storage/LoopEngines.h"
#include "server/support/Log.h"
#include "server/support/Metrics.h"
#include "server/storage/RankCache.h"

namespace server {

namespace {

// The rows read per step of a rebuild, which bounds the memory one page takes.
constexpr std::int64_t kRebuildPageSize = 20000;

// Writes a PostgreSQL array as text: 3 and 7 give "{3,7}", no ids give "{}". Integers need no
// quoting.
std::string arrayLiteral(const std::vector<std::int64_t>& ids) {
    std::string text = "{";
    for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
    return text + "}";
}

}  // namespace

// One query names a whole page. Its rows come in no set order, and an id without an account gives
// no row, so the caller matches them by id.
const PgQuery Leaderboards::kNames{"board_names", "SELECT id, display_name FROM accounts WHERE id = ANY($1::bigint[])",
                                   1};
// A post keeps the best score: the upsert returns it only when it beat the held one (or was the
// first), and the read after it, in the same transaction, gives the best either way.
const PgQuery Leaderboards::kUpsertScore{
    "score_upsert",
    "INSERT INTO scores (board, account_id, score) VALUES ($1, $2, $3)"
    " ON CONFLICT (board, account_id) DO UPDATE SET score = EXCLUDED.score, posted_at = now()"
    " WHERE scores.score < EXCLUDED.score RETURNING score",
    3};
const PgQuery Leaderboards::kScoreOf{"score_of", "SELECT score FROM scores WHERE board = $1 AND account_id = $2", 2};

namespace {

// The rank queries as SQL alone, the way they run when Redis cannot answer.
const PgQuery kCountScores{"score_count", "SELECT count(*) FROM scores WHERE board = $1", 1};
// Strictly higher scores only: the count plus 1 is the shared rank of everyone at that score.
const PgQuery kCountAbove{"score_count_above", "SELECT count(*) FROM scores WHERE board = $1 AND score > $2", 2};
// The 0-based position in board order, where ties are listed by higher account id first. If
// accounts 9 and 4 both lead with 50 points, 9 has place 0 and 4 has place 1, though both have
// rank 1. The tie rule must match the ORDER BY of kRange, or a player's page would be cut around
// the wrong row.
const PgQuery kPlaceOf{
    "score_place", "SELECT count(*) FROM scores WHERE board = $1 AND (score > $2 OR (score = $2 AND account_id > $3))",
    3};
// The account id makes the order total; by score alone, tied players could repeat or go missing
// between pages.
const PgQuery kRange{"score_range",
                     "SELECT account_id, score FROM scores WHERE board = $1 ORDER BY score DESC, account_id DESC"
                     " OFFSET $2 LIMIT $3",
                     3};
// A board's scores in pages by account id, to fill its Redis set.
const PgQuery kRebuildPage{"score_rebuild_page",
                           "SELECT account_id, score FROM scores WHERE board = $1 AND account_id > $2"
                           " ORDER BY account_id LIMIT $3",
                           3};

// Expects the account id in the first column and the score in the second, as kRange and
// kRebuildPage select them.
std::vector<RankedMember> membersOf(const PgRows& rows) {
    std::vector<RankedMember> members;
    for (int row = 0; row < rows.size(); ++row) members.push_back({rows.integer(row, 0), rows.integer(row, 1)});
    return members;
}

// The statements' rows, on the connection given.
awaitable<std::vector<PgRows>> runOn(PgPipeline& postgres, std::vector<PgStatement> statements) {
    std::vector<PgRows> rows = co_await postgres.run(std::move(statements));
    co_return rows;
}

}  // namespace

std::vector<const PgQuery*> Leaderboards::queries() {
    return {&kNames, &kUpsertScore, &kScoreOf, &kCountScores, &kCountAbove, &kPlaceOf, &kRange, &kRebuildPage};
}

// The rank queries answered by PostgreSQL alone when Redis cannot answer, on a connection lent
// for them: counting a board's scores takes long, which the loop's shared pipeline must not wait for.
struct Leaderboards::SqlSource {
    explicit SqlSource(PgPipeline& postgres) : postgres(postgres) {}
    // Not a coroutine itself: it hands its statements over to runOn and returns that awaitable.
    // The query is kept by address, so it must outlive the call, as the constants here do.
    awaitable<std::vector<PgRows>> run(const PgQuery& query, std::vector<std::optional<std::string>> parameters) {
        std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
        statements.push_back({&query, std::move(parameters)});
        return runOn(postgres, std::move(statements));
    }
    // The board's name is taken by value here and in the methods below, so each coroutine owns its
    // copy across suspensions.
    awaitable<std::int64_t> countAbove(std::string board, std::int64_t score) {
        std::vector<std::optional<std::string>> parameters = {board, std::to_string(score)};  // named (AsioSupport.h)
        const std::vector<PgRows> rows = co_await run(kCountAbove, std::move(parameters));
        co_return rows[0].integer(0, 0);
    }
    awaitable<std::optional<std::int64_t>> scoreOf(std::string board, std::int64_t accountId) {
        std::vector<std::optional<std::string>> parameters = {board,
                                                              std::to_string(accountId)};  // named (AsioSupport.h)
        const std::vector<PgRows> rows = co_await run(kScoreOf, std::move(parameters));
        if (rows[0].empty()) co_return std::nullopt;
        co_return rows[0].integer(0, 0);
    }
    awaitable<RankedPage> page(std::string board, std::int64_t offset, std::int64_t limit) {
        std::vector<PgStatement> statements;
        statements.push_back({&kCountScores, {board}});
        statements.push_back({&kRange, {board, std::to_string(offset), std::to_string(limit)}});
        const std::vector<PgRows> rows = co_await runOn(postgres, std::move(statements));
        RankedPage page;
        page.playerCount = rows[0].integer(0, 0);
        page.members = membersOf(rows[1]);
        // The offset is not the number of higher scores when the page starts inside a tie. With
        // 90, 80, 80, 70 and offset 2, the first member is the second 80: two players are listed
        // before it, but only one scored higher. An empty page has no first score to count above.
        if (!page.members.empty()) page.aboveFirst = co_await countAbove(board, page.members.front().score);
        page.firstPlace = offset;
        co_return page;
    }
    // The player's page with up to radius neighbours each side; nullopt without a score.
    awaitable<std::optional<RankedPage>> around(std::string board, std::int64_t accountId, std::int64_t radius) {
        const auto score = co_await scoreOf(board, accountId);
        if (!score) co_return std::nullopt;
        std::vector<std::optional<std::string>> parameters = {board, std::to_string(*score), std::to_string(accountId)};
        const std::vector<PgRows> rows = co_await run(kPlaceOf, std::move(parameters));
        const std::int64_t place = rows[0].integer(0, 0);
        // Near the top fewer neighbours exist above, so the offset stops at 0 and the limit
        // shrinks with it. With radius 5, place 10 reads 11 rows from offset 5; place 2 reads 8
        // rows from offset 0: two above, the player and five below.
        const std::int64_t offset = std::max<std::int64_t>(0, place - radius);
        RankedPage found = co_await page(board, offset, place - offset + radius + 1);
        co_return found;
    }
    // The player's score, the number of higher scores and the board's size; rankOf turns the
    // second into a rank. Without a score nothing is counted.
    awaitable<std::optional<RankedScore>> standing(std::string board, std::int64_t accountId) {
        const auto score = co_await scoreOf(board, accountId);
        if (!score) co_return std::nullopt;
        std::vector<PgStatement> statements;
        statements.push_back({&kCountAbove, {board, std::to_string(*score)}});
        statements.push_back({&kCountScores, {board}});
        const std::vector<PgRows> rows = co_await runOn(postgres, std::move(statements));
        co_return RankedScore{*score, rows[0].integer(0, 0), rows[1].integer(0, 0)};
    }
    PgPipeline& postgres;
};

Leaderboards::Leaderboards(RankCache& cache, Metrics& metrics, std::vector<BoardDefinition> boards)
    : cache_(cache), metrics_(metrics), boards_(std::move(boards)) {}

// Also serves as the check that a board exists: top, around and rankOf call it only for its 404,
// before any store is asked.
const BoardDefinition& Leaderboards::board(const std::string& id) const {
    for (const BoardDefinition& board : boards_)
        if (board.id == id) return board;
    throw ApiError(protocol::kNotFound, "no such leaderboard");
}

// Each fallback is counted, but the warning is logged only when the flag turns from false to true,
// so a long outage gives one line and not one per request.
void Leaderboards::noteRedisFailure(const std::string& why) {
    metrics_.countRedisFallback();
    if (!redisFailing_.exchange(true)) logWarning("leaderboards answer from PostgreSQL: " + why);
}

// Logs only on the first answer after a failure; otherwise the exchange changes nothing.
void Leaderboards::noteRedisAnswered() {
    if (redisFailing_.exchange(false)) logInfo("leaderboards answer from Redis again");
}

// Borrows a connection for the whole refill, so that reading a large board does not hold up the
// loop's shared pipeline. Answers false when the cache did not do the refill.
awaitable<bool> Leaderboards::rebuild(LoopEngines& engines, const std::string& board) {
    auto lease = co_await engines.transactions.take();
    PgPipeline& postgres = lease.connection();
    // Each page starts after the last account id of the one before, so scores added meanwhile
    // cannot shift rows between pages as an offset would. The reader refers to the lease's
    // connection and to the board, both of which outlive the awaited rebuild.
    RankCache::PageReader nextPage = [&postgres, &board](std::int64_t after) -> awaitable<std::vector<RankedMember>> {
        std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
        statements.push_back({&kRebuildPage, {board, std::to_string(after), std::to_string(kRebuildPageSize)}});
        const std::vector<PgRows> rows = co_await postgres.run(std::move(statements));
        co_return membersOf(rows[0]);
    };
    const bool rebuilt = co_await cache_.rebuild(engines.redis, board, std::move(nextPage));
    if (rebuilt) metrics_.countBoardRebuild();
    co_return rebuilt;
}

// Runs onRedis on the loop's Redis pipeline, whose every read checks that the board's set is
// ready; when it is not, fills it from PostgreSQL and runs it again. onSql on a lent connection
// when Redis fails, or while another process is filling the set.
template <typename T, typename OnRedis, typename OnSql>
awaitable<T> Leaderboards::ranked(LoopEngines& engines, const std::string& board, OnRedis onRedis, OnSql onSql) {
    std::string failure;
    // At most two tries with one refill between them. A set still not ready on the second try goes
    // to SQL, so a request cannot loop on refills.
    for (int attempt = 0; attempt < 2 && failure.empty(); ++attempt) {
        // co_await is not allowed inside a catch handler, so the handlers only note what happened
        // and the refill is awaited after them.
        bool notReady = false;
        try {
            T answer = co_await onRedis(engines.redis);
            noteRedisAnswered();
            co_return answer;
        } catch (const BoardNotReady&) {
            notReady = true;
        } catch (const RedisUnavailable& e) {
            failure = e.what();
        }
        if (!notReady || attempt > 0) break;
        bool rebuilt = false;
        try {
            rebuilt = co_await rebuild(engines, board);
        } catch (const RedisUnavailable& e) {
            failure = e.what();
        }
        // Another process may be filling the set; SQL answers this request instead of waiting for
        // it.
        if (!rebuilt) break;
    }
    // Only a real Redis failure is counted and logged. A set that is merely not ready leaves the
    // text empty and falls back silently.
    if (!failure.empty()) noteRedisFailure(failure);
    // The lease stays in scope until the answer is complete, since the source uses its connection
    // throughout.
    auto lease = co_await engines.transactions.take();
    SqlSource source(lease.connection());
    T answer = co_await onSql(source);
    co_return answer;
}

// Gives each row its rank from the page's two counts. For scores 90, 80, 80, 70 and a page from
// offset 2, firstPlace is 2 and aboveFirst is 1: the 80 gets rank 1 + 1 = 2, and the 70 gets 2 + 1
// + 1 = 4. The members must already be in board order.
BoardPage Leaderboards::entriesOf(const RankedPage& ranked) {
    BoardPage page;
    page.playerCount = ranked.playerCount;
    const std::vector<RankedMember>& members = ranked.members;
    for (std::size_t i = 0; i < members.size(); ++i) {
        BoardEntry entry;
        entry.accountId = members[i].accountId;
        entry.score = members[i].score;
        // The first row has no predecessor on the page to compare with, so its rank comes from a
        // count of its own; it may tie with players on the page before.
        if (i == 0) {
            entry.rank = ranked.aboveFirst + 1;
        } else if (entry.score == members[i - 1].score) {
            entry.rank = page.entries.back().rank;
        } else {
            // Everyone listed before it in board order scored higher.
            entry.rank = ranked.firstPlace + static_cast<std::int64_t>(i) + 1;
        }
        page.entries.push_back(std::move(entry));
    }
    return page;
}

// Both ends are allowed: 0 and maxScore pass. An unknown board throws 404 before the range is
// looked at.
void Leaderboards::checkScore(const std::string& boardId, std::int64_t score) const {
    const BoardDefinition& definition = board(boardId);
    if (score < 0 || score > definition.maxScore)
        throw ApiError(protocol::kUnprocessable,
                       "the score is outside 0 to " + std::to_string(definition.maxScore) + " for this board");
}

// The first board in the configured order that takes runs, or nullptr; the caller has to handle
// the null.
const BoardDefinition* Leaderboards::runBoard() const {
    for (const BoardDefinition& board : boards_)
        if (board.runs) return &board;
    return nullptr;
}

// Matches only a board of exactly this one set; a board that spans several sets is passed over.
const BoardDefinition* Leaderboards::starBoard(char set) const {
    for (const BoardDefinition& board : boards_)
        if (board.stars.size() == 1 && board.stars[0] == set) return &board;
    return nullptr;
}

// The way in for scores that a client merely claims, so boards of verified stars or runs are
// refused here with 403.
awaitable<PostedScore> Leaderboards::post(LoopEngines& engines, std::string boardId, std::int64_t accountId,
                                          std::int64_t score) {
    if (!board(boardId).stars.empty())
        throw ApiError(protocol::kForbidden,
                       "this board holds verified stars only: post each stage result with its line of play");
    if (board(boardId).runs)
        throw ApiError(protocol::kForbidden,
                       "this board holds verified endless runs only: post each run with its moves under its token");
    PostedScore posted = co_await store(engines, std::move(boardId), accountId, score);
    co_return posted;
}

// Skips the refusals in post, so it must be given only scores the server has worked out itself.
// The range check in store still applies.
awaitable<PostedScore> Leaderboards::raiseVerified(LoopEngines& engines, std::string boardId, std::int64_t accountId,
                                                   std::int64_t score) {
    PostedScore posted = co_await store(engines, std::move(boardId), accountId, score);
    co_return posted;
}

// The table is written before Redis is asked, so a failed cache loses no score: the rank then
// comes from SQL and the set can be refilled later.
awaitable<PostedScore> Leaderboards::store(LoopEngines& engines, std::string boardId, std::int64_t accountId,
                                           std::int64_t score) {
    checkScore(boardId, score);
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kUpsertScore, {boardId, std::to_string(accountId), std::to_string(score)}});
    statements.push_back({&kScoreOf, {boardId, std::to_string(accountId)}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    PostedScore posted;
    // The upsert returns a row only when it wrote one. With 500 held, a post of 300 or of 500
    // gives no row: improved is false and best stays 500.
    posted.improved = !rows[0].empty();
    if (rows[1].empty()) throw std::runtime_error("a posted score is not in the table");
    posted.best = rows[1].integer(0, 0);
    // An improved score goes into the board's set in the same round trip as its rank is read; a
    // post sent again after a failure repeats harmlessly (ZADD GT).
    auto onRedis = [&](RedisPipeline& redis) {
        // The held best is passed, not the posted score, so after a weaker post the rank is still
        // that of the player's best.
        return cache_.countAboveAfterPost(redis, boardId, accountId, posted.best, posted.improved);
    };
    auto onSql = [&](SqlSource& source) { return source.countAbove(boardId, posted.best); };
    // The rank is one more than the number of higher scores, so nobody above gives 1. Both lambdas
    // refer to this frame, which stays alive while ranked is awaited.
    posted.rank = co_await ranked<std::int64_t>(engines, boardId, onRedis, onSql) + 1;
    co_return posted;
}

awaitable<void> Leaderboards::addNames(PgPipeline& postgres, BoardPage& page) {
    std::vector<std::int64_t> ids;
    for (const BoardEntry& entry : page.entries) ids.push_back(entry.accountId);
    // An empty page needs no names and sends no query.
    if (ids.empty()) co_return;
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kNames, {arrayLiteral(ids)}});
    const std::vector<PgRows> rows = co_await postgres.run(std::move(statements));
    std::map<std::int64_t, std::string> names;
    for (int row = 0; row < rows[0].size(); ++row) names[rows[0].integer(row, 0)] = rows[0].text(row, 1);
    for (BoardEntry& entry : page.entries) {
        const auto it = names.find(entry.accountId);
        // An account that gave no row stays on the page with its name unset, so ranks and the
        // number of entries do not change.
        if (it != names.end()) entry.displayName = it->second;
    }
}

awaitable<BoardPage> Leaderboards::top(LoopEngines& engines, std::string boardId, int limit) {
    board(boardId);
    auto onRedis = [&](RedisPipeline& redis) { return cache_.top(redis, boardId, limit); };
    auto onSql = [&](SqlSource& source) { return source.page(boardId, 0, limit); };
    // The local variable has the method's name and hides it, hence the this->.
    const RankedPage ranked = co_await this->ranked<RankedPage>(engines, boardId, onRedis, onSql);
    BoardPage page = entriesOf(ranked);
    // Names are read from PostgreSQL even when the ranks came from Redis, on the shared pipeline,
    // since the lookup covers one page only.
    co_await addNames(engines.postgres, page);
    co_return page;
}

awaitable<std::optional<BoardPage>> Leaderboards::around(LoopEngines& engines, std::string boardId,
                                                         std::int64_t accountId, int radius) {
    board(boardId);
    auto onRedis = [&](RedisPipeline& redis) { return cache_.around(redis, boardId, accountId, radius); };
    auto onSql = [&](SqlSource& source) { return source.around(boardId, accountId, radius); };
    // An empty optional is a full answer meaning the player has no score; it does not send the
    // request on to SQL.
    const auto found = co_await ranked<std::optional<RankedPage>>(engines, boardId, onRedis, onSql);
    if (!found) co_return std::nullopt;
    BoardPage page = entriesOf(*found);
    co_await addNames(engines.postgres, page);
    co_return page;
}

awaitable<std::optional<PlayerRank>> Leaderboards::rankOf(LoopEngines& engines, std::string boardId,
                                                          std::int64_t accountId) {
    board(boardId);
    auto onRedis = [&](RedisPipeline& redis) { return cache_.scoreOf(redis, boardId, accountId); };
    auto onSql = [&](SqlSource& source) { return source.standing(boardId, accountId); };
    const auto found = co_await ranked<std::optional<RankedScore>>(engines, boardId, onRedis, onSql);
    if (!found) co_return std::nullopt;
    // Turns the count of higher scores into a rank: with 0 above, the player is first.
    co_return PlayerRank{found->score, found->above + 1, found->playerCount};
}

}  // namespace server
