#include "server/RankCache.h"

#include <hiredis.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "server/Log.h"

namespace server {

namespace {

constexpr int kRebuildLockSeconds = 120;
constexpr std::size_t kAddBatch = 1000;

// KEYS as above; ARGV: the first and last place. The player count, the count above the first
// member, and the members with their scores.
const RedisScript kPage(R"lua(
if redis.call('EXISTS', KEYS[2]) == 0 then return false end
local range = redis.call('ZREVRANGE', KEYS[1], ARGV[1], ARGV[2], 'WITHSCORES')
local above = 0
if #range > 0 then above = redis.call('ZCOUNT', KEYS[1], '(' .. range[2], '+inf') end
return {redis.call('ZCARD', KEYS[1]), above, range}
)lua");

// KEYS as above; ARGV: the player's member and the radius. An empty list when the player has no
// score; otherwise the page of kPage for the player's neighbours, and the place of the first.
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

std::string member(std::int64_t accountId) {
    char text[24];
    std::snprintf(text, sizeof text, "%020lld", static_cast<long long>(accountId));
    return text;
}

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

std::int64_t integerOf(const redisReply* reply) {
    if (reply->type == REDIS_REPLY_INTEGER) return reply->integer;
    if (reply->type == REDIS_REPLY_STRING) return parseInteger(reply->str, reply->len);
    throw RedisUnavailable("Redis answered with an unexpected reply type");
}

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

}  // namespace

// A connection borrowed for one call: returned to the pool when the call succeeded, closed when
// Redis failed (its state is then unknown).
class RankCache::Lease {
public:
    explicit Lease(RankCache& cache) : cache_(cache), context_(cache.connect()) {}
    ~Lease() {
        if (context_ == nullptr) return;
        // Left with replies unread (a refused command ended the exchange early), the connection
        // would answer its next user with them: it is closed instead.
        if (pending_ > 0) {
            redisFree(context_);
        } else {
            cache_.pool_.giveBack(context_);
        }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Reply command(const std::vector<std::string>& args) {
        append(args);
        return next();
    }
    void append(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const std::string& arg : args) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
            fail();
        ++pending_;
    }
    Reply next() { return refuseErrors(nextRaw()); }
    // Every reply of the commands, sent at once, error replies included.
    std::vector<Reply> exchange(const std::vector<std::vector<std::string>>& commands) {
        for (const auto& command : commands) append(command);
        std::vector<Reply> replies;
        for (std::size_t i = 0; i < commands.size(); ++i) replies.push_back(nextRaw());
        return replies;
    }
    // The script's answer: by its hash, and by its text when Redis does not hold it yet.
    Reply script(const RedisScript& script, const std::vector<std::string>& keysAndArgs, std::size_t keys) {
        append(script.call(true, keysAndArgs, keys));
        Reply reply = nextRaw();
        if (!isNoScript(reply.get())) return refuseErrors(std::move(reply));
        return command(script.call(false, keysAndArgs, keys));
    }

private:
    Reply nextRaw() {
        void* raw = nullptr;
        if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) fail();
        --pending_;
        return Reply(static_cast<redisReply*>(raw));
    }
    static Reply refuseErrors(Reply reply) {
        if (reply->type == REDIS_REPLY_ERROR)
            throw RedisUnavailable(std::string("Redis refused a command: ") + std::string(reply->str, reply->len));
        return reply;
    }

    [[noreturn]] void fail() {
        redisContext* failed = std::exchange(context_, nullptr);
        cache_.pool_.discard(failed, "Redis connection failed: ");
    }

    RankCache& cache_;
    redisContext* context_;
    std::size_t pending_ = 0;  // commands sent whose replies are not read yet
};

RankCache::RankCache(RedisEndpoint endpoint, std::string keyPrefix, std::vector<std::string> boardIds)
    : pool_(std::move(endpoint)), prefix_(std::move(keyPrefix)), boards_(std::move(boardIds)) {}

RankCache::~RankCache() = default;

std::string RankCache::boardKey(const std::string& board) const { return prefix_ + "board:" + board; }
std::string RankCache::readyKey(const std::string& board) const { return prefix_ + "board:" + board + ":ready"; }
std::string RankCache::lockKey(const std::string& board) const { return prefix_ + "board:" + board + ":rebuilding"; }

redisContext* RankCache::connect() {
    bool fresh = false;
    redisContext* context = pool_.borrow(&fresh);
    if (fresh) dropMarkersIfStale(context);
    return context;
}

void RankCache::dropMarkersIfStale(redisContext* context) {
    if (!stale_.exchange(false)) return;
    for (const std::string& board : boards_) {
        void* reply = redisCommand(context, "DEL %b", readyKey(board).data(), readyKey(board).size());
        if (reply == nullptr) {
            stale_ = true;
            return;
        }
        freeReplyObject(reply);
    }
    logWarning("Redis is back after a failed write: the leaderboard sets will be rebuilt from PostgreSQL");
}

// A failed write left the sets possibly short of a score: drop their ready markers (so they are
// rebuilt) before the next read trusts them.
void RankCache::dropStaleMarkers() {
    if (!stale_) return;
    Lease lease(*this);
    if (!stale_) return;  // a fresh connection has just dropped them
    stale_ = false;
    try {
        for (const std::string& board : boards_) lease.command({"DEL", readyKey(board)});
    } catch (const RedisUnavailable&) {
        stale_ = true;
        throw;
    }
    logWarning("Redis is back after a failed write: the leaderboard sets will be rebuilt from PostgreSQL");
}

namespace {

std::vector<std::vector<std::string>> inTransaction(const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::vector<std::string>> all = {{"MULTI"}};
    all.insert(all.end(), commands.begin(), commands.end());
    all.push_back({"EXEC"});
    return all;
}

// EXEC's answer to a transaction of `commands` commands, every reply checked.
Reply execOf(std::vector<Reply> replies, std::size_t commands) {
    for (const Reply& reply : replies)
        if (reply->type == REDIS_REPLY_ERROR)
            throw RedisUnavailable(std::string("Redis refused a command: ") + std::string(reply->str, reply->len));
    if (replies.empty()) throw RedisUnavailable("Redis answered a transaction with nothing");
    Reply exec = std::move(replies.back());
    if (exec->type != REDIS_REPLY_ARRAY || exec->elements != commands)
        throw RedisUnavailable("Redis answered a transaction with an unexpected reply");
    for (std::size_t i = 0; i < exec->elements; ++i)
        if (exec->element[i]->type == REDIS_REPLY_ERROR)
            throw RedisUnavailable(std::string("Redis refused a command: ") + exec->element[i]->str);
    return exec;
}

}  // namespace

Reply RankCache::transaction(const std::vector<std::vector<std::string>>& commands) {
    dropStaleMarkers();
    Lease lease(*this);
    return execOf(lease.exchange(inTransaction(commands)), commands.size());
}

awaitable<std::optional<Reply>> RankCache::transactionOnLoop(RedisPipeline& redis,
                                                             const std::vector<std::vector<std::string>>& commands) {
    if (stale_) co_return std::nullopt;  // the blocking way drops the stale markers first
    try {
        std::vector<Reply> replies = co_await redis.exchange(inTransaction(commands));
        Reply exec = execOf(std::move(replies), commands.size());
        co_return exec;
    } catch (const RedisUnavailable&) {
    }
    co_return std::nullopt;
}

Reply RankCache::script(const RedisScript& script, const std::vector<std::string>& keysAndArgs, std::size_t keys) {
    dropStaleMarkers();
    Lease lease(*this);
    return lease.script(script, keysAndArgs, keys);
}

bool RankCache::ready(const std::string& board) {
    Lease lease(*this);
    return integerOf(lease.command({"EXISTS", readyKey(board)}).get()) == 1;
}

std::vector<std::vector<std::string>> RankCache::postCommands(const std::string& board, std::int64_t accountId,
                                                              std::int64_t score, bool add) const {
    // The score is added even when the set is not ready: a rebuild under way keeps it.
    std::vector<std::vector<std::string>> commands;
    if (add) commands.push_back({"ZADD", boardKey(board), "GT", std::to_string(score), member(accountId)});
    commands.push_back({"EXISTS", readyKey(board)});
    commands.push_back({"ZCOUNT", boardKey(board), "(" + std::to_string(score), "+inf"});
    return commands;
}

std::int64_t RankCache::countAfterPostOf(const redisReply* exec, const std::string& board, bool add) {
    const std::size_t ready = add ? 1 : 0;
    if (integerOf(exec->element[ready]) == 0) throw BoardNotReady("the set of board " + board + " is not filled");
    return integerOf(exec->element[ready + 1]);
}

std::int64_t RankCache::countAboveAfterPost(const std::string& board, std::int64_t accountId, std::int64_t score,
                                            bool add) {
    try {
        return countAfterPostOf(transaction(postCommands(board, accountId, score, add)).get(), board, add);
    } catch (const RedisUnavailable&) {
        if (add) stale_ = true;  // the score may be missing from the set
        throw;
    }
}

awaitable<std::optional<std::int64_t>> RankCache::countAboveAfterPostOnLoop(RedisPipeline& redis,
                                                                           const std::string& board,
                                                                           std::int64_t accountId,
                                                                           std::int64_t score, bool add) {
    const auto commands = postCommands(board, accountId, score, add);
    const auto exec = co_await transactionOnLoop(redis, commands);
    // Unanswered, the blocking way sends the same commands again (ZADD GT repeats harmlessly).
    if (!exec) co_return std::nullopt;
    if (integerOf((*exec)->element[add ? 1 : 0]) == 0) co_return std::nullopt;  // to be rebuilt
    co_return countAfterPostOf(exec->get(), board, add);
}

void RankCache::remove(std::int64_t accountId) {
    try {
        Lease lease(*this);
        for (const std::string& board : boards_) lease.append({"ZREM", boardKey(board), member(accountId)});
        for (std::size_t i = 0; i < boards_.size(); ++i) lease.next();
    } catch (const RedisUnavailable&) {
        stale_ = true;
        throw;
    }
}

template <typename Read>
auto RankCache::readyRead(const std::string& board, const std::vector<std::string>& command, Read&& read) {
    std::vector<std::string> withKey = {command.front(), boardKey(board)};
    withKey.insert(withKey.end(), command.begin() + 1, command.end());
    const Reply reply = transaction({{"EXISTS", readyKey(board)}, withKey});
    if (integerOf(reply->element[0]) == 0) throw BoardNotReady("the set of board " + board + " is not filled");
    return read(reply->element[1]);
}

std::int64_t RankCache::count(const std::string& board) {
    return readyRead(board, {"ZCARD"}, integerOf);
}

std::int64_t RankCache::countAbove(const std::string& board, std::int64_t score) {
    return readyRead(board, {"ZCOUNT", "(" + std::to_string(score), "+inf"}, integerOf);
}

std::optional<std::int64_t> RankCache::scoreOf(const std::string& board, std::int64_t accountId) {
    return readyRead(board, {"ZSCORE", member(accountId)}, [](const redisReply* reply) -> std::optional<std::int64_t> {
        if (reply->type == REDIS_REPLY_NIL) return std::nullopt;
        return integerOf(reply);
    });
}

std::optional<std::int64_t> RankCache::placeOf(const std::string& board, std::int64_t accountId) {
    return readyRead(board, {"ZREVRANK", member(accountId)}, [](const redisReply* reply) -> std::optional<std::int64_t> {
        if (reply->type == REDIS_REPLY_NIL) return std::nullopt;
        return integerOf(reply);
    });
}

std::vector<RankedMember> RankCache::range(const std::string& board, std::int64_t offset, std::int64_t limit) {
    if (limit <= 0) return {};
    return readyRead(board, {"ZREVRANGE", std::to_string(offset), std::to_string(offset + limit - 1), "WITHSCORES"},
                     membersOf);
}

// Nobody is above the first member of the board: no count, and no script.
std::vector<std::vector<std::string>> RankCache::topCommands(const std::string& board, std::int64_t limit) const {
    return {{"EXISTS", readyKey(board)},
            {"ZREVRANGE", boardKey(board), "0", std::to_string(std::max<std::int64_t>(limit, 1) - 1), "WITHSCORES"},
            {"ZCARD", boardKey(board)}};
}

RankedPage RankCache::topPageOf(const redisReply* exec, const std::string& board, std::int64_t limit) {
    if (integerOf(exec->element[0]) == 0) throw BoardNotReady("the set of board " + board + " is not filled");
    RankedPage page;
    page.playerCount = integerOf(exec->element[2]);
    if (limit > 0) page.members = membersOf(exec->element[1]);
    return page;
}

awaitable<std::optional<RankedPage>> RankCache::topOnLoop(RedisPipeline& redis, const std::string& board,
                                                         std::int64_t limit) {
    const auto commands = topCommands(board, limit);
    const auto exec = co_await transactionOnLoop(redis, commands);
    if (!exec || integerOf((*exec)->element[0]) == 0) co_return std::nullopt;
    co_return topPageOf(exec->get(), board, limit);
}

RankedPage RankCache::page(const std::string& board, std::int64_t offset, std::int64_t limit) {
    RankedPage page;
    page.firstPlace = offset;
    if (offset == 0) return topPageOf(transaction(topCommands(board, limit)).get(), board, limit);
    Lease lease(*this);
    const Reply reply = lease.script(kPage, {boardKey(board), readyKey(board), std::to_string(offset),
                                            std::to_string(offset + std::max<std::int64_t>(limit, 1) - 1)}, 2);
    if (reply->type == REDIS_REPLY_NIL) throw BoardNotReady("the set of board " + board + " is not filled");
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 3)
        throw RedisUnavailable("Redis answered a page read with an unexpected reply");
    page.playerCount = integerOf(reply->element[0]);
    page.aboveFirst = integerOf(reply->element[1]);
    if (limit > 0) page.members = membersOf(reply->element[2]);
    return page;
}

std::vector<std::string> RankCache::aroundArguments(const std::string& board, std::int64_t accountId,
                                                   std::int64_t radius) const {
    return {boardKey(board), readyKey(board), member(accountId), std::to_string(radius)};
}

std::optional<RankedPage> RankCache::aroundPageOf(const redisReply* reply, const std::string& board) {
    if (reply->type == REDIS_REPLY_NIL) throw BoardNotReady("the set of board " + board + " is not filled");
    if (reply->type == REDIS_REPLY_ARRAY && reply->elements == 0) return std::nullopt;
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 4)
        throw RedisUnavailable("Redis answered an around-me read with an unexpected reply");
    RankedPage page;
    page.playerCount = integerOf(reply->element[0]);
    page.aboveFirst = integerOf(reply->element[1]);
    page.members = membersOf(reply->element[2]);
    page.firstPlace = integerOf(reply->element[3]);
    return page;
}

std::optional<RankedPage> RankCache::around(const std::string& board, std::int64_t accountId, std::int64_t radius) {
    return aroundPageOf(script(kAround, aroundArguments(board, accountId, radius), 2).get(), board);
}

awaitable<std::optional<std::optional<RankedPage>>> RankCache::aroundOnLoop(RedisPipeline& redis,
                                                                            const std::string& board,
                                                                            std::int64_t accountId,
                                                                            std::int64_t radius) {
    if (stale_) co_return std::nullopt;
    std::vector<Reply> replies;
    try {
        std::vector<std::vector<std::string>> commands;  // named, not a temporary (AsioSupport.h)
        commands.push_back(kAround.call(true, aroundArguments(board, accountId, radius), 2));
        replies = co_await redis.exchange(std::move(commands));
    } catch (const RedisUnavailable&) {
        co_return std::nullopt;
    }
    // A Redis without the script yet, an error, or a set to rebuild: the blocking way sees to it.
    const redisReply* reply = replies.front().get();
    if (reply->type == REDIS_REPLY_ERROR || reply->type == REDIS_REPLY_NIL) co_return std::nullopt;
    co_return aroundPageOf(reply, board);
}

bool RankCache::rebuild(const std::string& board, const PageReader& nextPage) {
    Lease lease(*this);
    const Reply locked =
        lease.command({"SET", lockKey(board), "1", "NX", "EX", std::to_string(kRebuildLockSeconds)});
    if (locked->type == REDIS_REPLY_NIL) return false;
    // The lock is free once a rebuild ends: a reader that found the set missing before another
    // process filled it must not empty the set again now.
    if (integerOf(lease.command({"EXISTS", readyKey(board)}).get()) == 1) {
        lease.command({"DEL", lockKey(board)});
        return true;
    }
    // Emptied first: every post that commits after this point adds itself, so the pages read
    // below and those posts together leave the best score of every player.
    lease.command({"DEL", boardKey(board), readyKey(board)});
    std::int64_t after = 0;
    std::int64_t added = 0;
    try {
        fillPages(lease, board, nextPage, after, added);
    } catch (const RedisUnavailable&) {
        throw;
    } catch (...) {
        lease.command({"DEL", lockKey(board)});  // PostgreSQL failed: let the next reader try again
        throw;
    }
    lease.command({"SET", readyKey(board), "1"});
    lease.command({"DEL", lockKey(board)});
    logInfo("leaderboard " + board + " rebuilt in Redis from PostgreSQL: " + std::to_string(added) + " scores");
    return true;
}

void RankCache::fillPages(Lease& lease, const std::string& board, const PageReader& nextPage, std::int64_t& after,
                          std::int64_t& added) {
    for (;;) {
        const std::vector<RankedMember> page = nextPage(after);
        if (page.empty()) break;
        for (std::size_t start = 0; start < page.size(); start += kAddBatch) {
            std::vector<std::string> args = {"ZADD", boardKey(board), "GT"};
            for (std::size_t i = start; i < page.size() && i < start + kAddBatch; ++i) {
                args.push_back(std::to_string(page[i].score));
                args.push_back(member(page[i].accountId));
            }
            lease.append(args);
        }
        for (std::size_t start = 0; start < page.size(); start += kAddBatch) lease.next();
        after = page.back().accountId;
        added += static_cast<std::int64_t>(page.size());
    }
}

bool RankCache::healthy() {
    try {
        Lease lease(*this);
        const Reply reply = lease.command({"PING"});
        return reply->type == REDIS_REPLY_STATUS;
    } catch (const RedisUnavailable&) {
        return false;
    }
}

}  // namespace server
