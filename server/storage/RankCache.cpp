/*
 * Turns leaderboard reads and posts into Redis commands, and keeps track of when the sets can no
 * longer be relied on. Reads fetch the ready marker and the data in one atomic step, a MULTI/EXEC
 * or a Lua script, so a set being refilled is not mistaken for a full one. The flag stale_ ties
 * writes to reads: a failed write raises it, and the next transaction() or around() lowers it by
 * deleting every board's marker. From then on reads throw BoardNotReady until rebuild() has filled
 * the set and put its marker back.
 */
#include "server/storage/RankCache.h"

#include <hiredis.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "server/support/Log.h"

namespace server {

namespace {

// The rebuild lock expires after this time, so a process that dies while filling a set does not
// keep the others out for good.
constexpr int kRebuildLockSeconds = 120;
// Members per ZADD: a page of 2500 goes out as three commands of 1000, 1000 and 500 members.
constexpr std::size_t kAddBatch = 1000;

// KEYS: the board's set and its ready marker; ARGV: the player's member and the radius. False
// when the set is not ready; an empty list when the player has no score; otherwise the player
// count, the count above the first neighbour, the neighbours with their scores, and the place of
// the first.
const RedisScript kAround(R"lua(
if redis.call('EXISTS', KEYS[2]) == 0 then return false end
local place = redis.call('ZREVRANK', KEYS[1], ARGV[1])
if not place then return {} end
local radius = tonumber(ARGV[2])
local first = math.max(0, place - radius)
local range = redis.call('ZREVRANGE', KEYS[1], first, place + radius, 'WITHSCORES')
local above = 0
if #range > 0 then above = redis.call('ZCOUNT', KEYS[1], '(' .. range[2], '+inf') end
return {redis.call('ZCARD', KEYS[1]), above, range, first}
)lua");

using Reply = RedisReplyPtr;
using Commands = std::vector<std::vector<std::string>>;

// Pads to 20 characters, so 42 becomes 18 zeros and "42". Redis orders equal scores by comparing
// members as bytes, and without the padding "9" would sort after "10". Every command must build
// its member here, or it would address a different entry of the set.
std::string member(std::int64_t accountId) {
    char text[24];
    std::snprintf(text, sizeof text, "%020lld", static_cast<long long>(accountId));
    return text;
}

// Reads an optional minus sign and then digits up to the first other character: "-15" gives -15,
// "12.5" gives 12, and empty text gives 0. It does not report malformed text.
std::int64_t parseInteger(const char* text, std::size_t length) {
    std::int64_t value = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < length && text[i] == '-') {
        negative = true;
        ++i;
    }
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// Counts arrive as integer replies but ZSCORE's score arrives as a string, so both are accepted. A
// nil reply throws, which is why callers test for a missing score first.
std::int64_t integerOf(const redisReply* reply) {
    if (reply->type == REDIS_REPLY_INTEGER) return reply->integer;
    if (reply->type == REDIS_REPLY_STRING) return parseInteger(reply->str, reply->len);
    throw RedisUnavailable("Redis answered with an unexpected reply type");
}

// WITHSCORES gives a flat list of member, score, member, score, so four elements make two members
// and an odd number cannot be paired. The padded member parses back to its account id, since
// leading zeros add nothing.
std::vector<RankedMember> membersOf(const redisReply* reply) {
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements % 2 != 0)
        throw RedisUnavailable("Redis answered ZREVRANGE with an unexpected reply");
    std::vector<RankedMember> members;
    for (std::size_t i = 0; i + 1 < reply->elements; i += 2) {
        const redisReply* id = reply->element[i];
        const redisReply* score = reply->element[i + 1];
        if (id->type != REDIS_REPLY_STRING || score->type != REDIS_REPLY_STRING)
            throw RedisUnavailable("Redis answered ZREVRANGE with an unexpected element");
        members.push_back({parseInteger(id->str, id->len), parseInteger(score->str, score->len)});
    }
    return members;
}

// An error reply becomes RedisUnavailable, so callers handle a refusal and a lost connection in
// the same way.
[[noreturn]] void refused(const redisReply* reply) {
    throw RedisUnavailable(std::string("Redis refused a command: ") + std::string(reply->str, reply->len));
}

Commands inTransaction(const Commands& commands) {
    Commands all = {{"MULTI"}};
    all.insert(all.end(), commands.begin(), commands.end());
    all.push_back({"EXEC"});
    return all;
}

}  // namespace

RankCache::RankCache(std::string keyPrefix, std::vector<std::string> boardIds)
    : prefix_(std::move(keyPrefix)), boards_(std::move(boardIds)) {}

std::string RankCache::boardKey(const std::string& board) const { return prefix_ + "board:" + board; }
std::string RankCache::readyKey(const std::string& board) const { return prefix_ + "board:" + board + ":ready"; }
std::string RankCache::lockKey(const std::string& board) const { return prefix_ + "board:" + board + ":rebuilding"; }

// Looks at top-level replies only. An error nested inside EXEC's array passes through here and is
// caught in transaction().
awaitable<std::vector<Reply>> RankCache::exchange(RedisPipeline& redis, Commands commands) {
    std::vector<Reply> replies = co_await redis.exchange(std::move(commands));
    for (const Reply& reply : replies)
        if (reply->type == REDIS_REPLY_ERROR) refused(reply.get());
    co_return replies;
}

// A failed write left the sets possibly short of a score: drop their ready markers (so they are
// rebuilt) before the next read trusts them.
awaitable<void> RankCache::dropStaleMarkers(RedisPipeline& redis) {
    // The flag is lowered before the markers are deleted, not after: a write that fails while the
    // DELs are under way raises it again, and that signal must not be wiped out. Of several
    // callers arriving together, only one sees true and sends the DELs.
    if (!stale_.exchange(false)) co_return;
    Commands commands;
    for (const std::string& board : boards_) commands.push_back({"DEL", readyKey(board)});
    try {
        co_await exchange(redis, std::move(commands));
    } catch (const RedisUnavailable&) {
        // The markers may still be there, so the flag goes back up and the next caller tries
        // again.
        stale_ = true;
        throw;
    }
    logWarning("Redis is back after a failed write: the leaderboard sets will be rebuilt from PostgreSQL");
}

awaitable<Reply> RankCache::transaction(RedisPipeline& redis, Commands commands) {
    co_await dropStaleMarkers(redis);
    const std::size_t count = commands.size();
    std::vector<Reply> replies = co_await exchange(redis, inTransaction(commands));
    // The last reply is EXEC's, holding the real results; the ones before it only acknowledge
    // MULTI and the queued commands.
    Reply exec = std::move(replies.back());
    // One result per command is what lets callers index the array without checking its length. A
    // nil EXEC is rejected here too.
    if (exec->type != REDIS_REPLY_ARRAY || exec->elements != count)
        throw RedisUnavailable("Redis answered a transaction with an unexpected reply");
    // Redis carries on with a transaction when one of its commands fails while running, and puts
    // the error in that command's place in the array.
    for (std::size_t i = 0; i < exec->elements; ++i)
        if (exec->element[i]->type == REDIS_REPLY_ERROR) refused(exec->element[i]);
    co_return exec;
}

awaitable<std::int64_t> RankCache::countAboveAfterPost(RedisPipeline& redis, std::string board, std::int64_t accountId,
                                                       std::int64_t score, bool add) {
    // The score is added even when the set is not ready: a rebuild under way keeps it.
    Commands commands;
    // GT still adds a missing member but replaces a held score only with a higher one: posting 700
    // over a held 900 leaves 900, while the count below is still taken for 700.
    if (add) commands.push_back({"ZADD", boardKey(board), "GT", std::to_string(score), member(accountId)});
    commands.push_back({"EXISTS", readyKey(board)});
    // The parenthesis excludes the score itself, so ties are not counted as above. With 900, 700,
    // 700 and 500 on the board, a score of 700 gives 1.
    commands.push_back({"ZCOUNT", boardKey(board), "(" + std::to_string(score), "+inf"});
    Reply exec;
    try {
        exec = co_await transaction(redis, std::move(commands));
    } catch (const RedisUnavailable&) {
        if (add) stale_ = true;  // the score may be missing from the set
        throw;
    }
    // ZADD's result, when there is one, comes first and shifts the others: EXISTS is at 1 and
    // ZCOUNT at 2 with add, at 0 and 1 without. BoardNotReady is thrown outside the try block
    // because the score did reach Redis and nothing has become stale.
    const std::size_t ready = add ? 1 : 0;
    if (integerOf(exec->element[ready]) == 0) throw BoardNotReady("the set of board " + board + " is not filled");
    co_return integerOf(exec->element[ready + 1]);
}

awaitable<void> RankCache::remove(RedisPipeline& redis, std::int64_t accountId) {
    Commands commands;
    for (const std::string& board : boards_) commands.push_back({"ZREM", boardKey(board), member(accountId)});
    try {
        co_await exchange(redis, std::move(commands));
    } catch (const RedisUnavailable&) {
        // The removed account may still be in some of the sets, so they have to be rebuilt as
        // after a failed post.
        stale_ = true;
        throw;
    }
}

// Nobody is above the first member of the board: no count, and no script.
awaitable<RankedPage> RankCache::top(RedisPipeline& redis, std::string board, std::int64_t limit) {
    // ZREVRANGE's stop is inclusive, so a limit of 10 asks for 0 to 9. A limit of 0 would give a
    // stop of -1, which means the whole set; it is raised to 1 here and the one member fetched is
    // dropped below.
    Commands commands = {
        {"EXISTS", readyKey(board)},
        {"ZREVRANGE", boardKey(board), "0", std::to_string(std::max<std::int64_t>(limit, 1) - 1), "WITHSCORES"},
        {"ZCARD", boardKey(board)}};
    const Reply exec = co_await transaction(redis, std::move(commands));
    if (integerOf(exec->element[0]) == 0) throw BoardNotReady("the set of board " + board + " is not filled");
    RankedPage page;
    page.playerCount = integerOf(exec->element[2]);
    if (limit > 0) page.members = membersOf(exec->element[1]);
    co_return page;
}

awaitable<std::optional<RankedPage>> RankCache::around(RedisPipeline& redis, std::string board, std::int64_t accountId,
                                                       std::int64_t radius) {
    co_await dropStaleMarkers(redis);
    std::vector<std::string> keysAndArgs = {boardKey(board), readyKey(board), member(accountId),
                                            std::to_string(radius)};
    // The 2 tells Redis that the first two strings are KEYS and the rest ARGV, so their order must
    // match the script.
    const Reply reply = co_await redis.script(kAround, std::move(keysAndArgs), 2);
    // script() does not go through this class's exchange(), so its error reply has to be checked
    // here.
    if (reply->type == REDIS_REPLY_ERROR) refused(reply.get());
    // Lua's false arrives as nil and its empty table as an empty array, which keeps "set not
    // ready" apart from "player has no score".
    if (reply->type == REDIS_REPLY_NIL) throw BoardNotReady("the set of board " + board + " is not filled");
    if (reply->type == REDIS_REPLY_ARRAY && reply->elements == 0) co_return std::nullopt;
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 4)
        throw RedisUnavailable("Redis answered an around-me read with an unexpected reply");
    RankedPage page;
    page.playerCount = integerOf(reply->element[0]);
    page.aboveFirst = integerOf(reply->element[1]);
    page.members = membersOf(reply->element[2]);
    page.firstPlace = integerOf(reply->element[3]);
    co_return page;
}

awaitable<std::optional<RankedScore>> RankCache::scoreOf(RedisPipeline& redis, std::string board,
                                                         std::int64_t accountId) {
    Commands held = {
        {"EXISTS", readyKey(board)}, {"ZSCORE", boardKey(board), member(accountId)}, {"ZCARD", boardKey(board)}};
    const Reply exec = co_await transaction(redis, std::move(held));
    if (integerOf(exec->element[0]) == 0) throw BoardNotReady("the set of board " + board + " is not filled");
    if (exec->element[1]->type == REDIS_REPLY_NIL) co_return std::nullopt;
    RankedScore ranked;
    ranked.score = integerOf(exec->element[1]);
    ranked.playerCount = integerOf(exec->element[2]);
    // The count needs the score as its bound, so it takes a second round trip. The set may have
    // been emptied for a rebuild in between, hence the second look at the marker.
    Commands above = {{"EXISTS", readyKey(board)},
                      {"ZCOUNT", boardKey(board), "(" + std::to_string(ranked.score), "+inf"}};
    const Reply counted = co_await transaction(redis, std::move(above));
    if (integerOf(counted->element[0]) == 0) throw BoardNotReady("the set of board " + board + " is not filled");
    ranked.above = integerOf(counted->element[1]);
    co_return ranked;
}

awaitable<bool> RankCache::rebuild(RedisPipeline& redis, std::string board, PageReader nextPage) {
    // NX sets the key only when it is absent and answers nil otherwise, so one process gets the
    // lock. The marker is read after the lock is taken, so a rebuild that ended just before is
    // noticed.
    Commands lock = {{"SET", lockKey(board), "1", "NX", "EX", std::to_string(kRebuildLockSeconds)},
                     {"EXISTS", readyKey(board)}};
    const std::vector<Reply> locked = co_await exchange(redis, std::move(lock));
    if (locked[0]->type == REDIS_REPLY_NIL) co_return false;
    // The lock is free once a rebuild ends: a reader that found the set missing before another
    // process filled it must not empty the set again now.
    Commands unlock = {{"DEL", lockKey(board)}};  // named, not temporaries (AsioSupport.h)
    if (integerOf(locked[1].get()) == 1) {
        co_await exchange(redis, std::move(unlock));
        co_return true;
    }
    // Emptied first: every post that commits after this point adds itself, so the pages read
    // below and those posts together leave the best score of every player.
    Commands empty = {{"DEL", boardKey(board), readyKey(board)}};
    co_await exchange(redis, std::move(empty));
    // Paging starts after account id 0, so nextPage is first asked for the ids above it.
    std::int64_t after = 0;
    std::int64_t added = 0;
    std::exception_ptr failure;
    try {
        for (;;) {
            const std::vector<RankedMember> page = co_await nextPage(after);
            if (page.empty()) break;
            // One batch at a time: the loop's other requests' commands go between, and each
            // batch has its own time-out.
            for (std::size_t start = 0; start < page.size(); start += kAddBatch) {
                // GT protects posts made during the rebuild: if a page read earlier says 750 and
                // the player has since posted 800, the 800 stays.
                std::vector<std::string> args = {"ZADD", boardKey(board), "GT"};
                for (std::size_t i = start; i < page.size() && i < start + kAddBatch; ++i) {
                    args.push_back(std::to_string(page[i].score));
                    args.push_back(member(page[i].accountId));
                }
                Commands add;
                add.push_back(std::move(args));
                co_await exchange(redis, std::move(add));
            }
            // The last id of the page is where the next one starts, so nextPage must give ids in
            // ascending order or players would be skipped.
            after = page.back().accountId;
            added += static_cast<std::int64_t>(page.size());
        }
    } catch (const RedisUnavailable&) {
        // The unlock would need Redis as well, so the lock is left to expire.
        throw;
    } catch (...) {
        // A coroutine cannot co_await inside a catch block, so the exception is kept and the
        // unlock is sent after it.
        failure = std::current_exception();
    }
    if (failure) {
        co_await exchange(redis, std::move(unlock));  // PostgreSQL failed: let the next reader try again
        std::rethrow_exception(failure);
    }
    // The marker is set before the lock is deleted. The other way round, another process could
    // take the lock in between, find no marker and empty the full set.
    Commands done = {{"SET", readyKey(board), "1"}, {"DEL", lockKey(board)}};
    co_await exchange(redis, std::move(done));
    logInfo("leaderboard " + board + " rebuilt in Redis from PostgreSQL: " + std::to_string(added) + " scores");
    co_return true;
}

// Calls the pipeline directly, so an error reply to PING gives false instead of throwing.
awaitable<bool> RankCache::healthy(RedisPipeline& redis) {
    try {
        Commands ping = {{"PING"}};
        const std::vector<Reply> replies = co_await redis.exchange(std::move(ping));
        co_return replies.front()->type == REDIS_REPLY_STATUS;
    } catch (const RedisUnavailable&) {
    }
    co_return false;
}

}  // namespace server
