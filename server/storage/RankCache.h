#pragma once
// The leaderboards' ranks in Redis: one sorted set per board holding each player's best score
// (members are zero-padded account ids, so that equal scores order by account id, as in SQL).
// A board's set is trusted only while its "ready" marker exists; it is filled from PostgreSQL
// when that marker is missing. Every call runs on a loop's Redis pipeline and throws
// RedisUnavailable when Redis cannot answer; the caller then answers from PostgreSQL. A write
// that could not reach Redis marks every board stale, and the next call that reaches Redis drops
// the markers first, so the sets are rebuilt.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/support/AsioSupport.h"
#include "server/storage/RedisPipeline.h"

namespace server {

// The board's set is not filled (its ready marker is missing): rebuild it, or answer from SQL.
struct BoardNotReady : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RankedMember {
    std::int64_t accountId = 0;
    std::int64_t score = 0;
};

// A stretch of a board in its order, with what its ranks are counted from.
struct RankedPage {
    std::int64_t playerCount = 0;
    std::int64_t aboveFirst = 0;  // players with a higher score than the first member
    std::int64_t firstPlace = 0;  // the place (from 0) of the first member in board order
    std::vector<RankedMember> members;
};

// A player's best score on a board, with what its rank is counted from.
struct RankedScore {
    std::int64_t score = 0;
    std::int64_t above = 0;  // players with a higher score
    std::int64_t playerCount = 0;
};

class RankCache {
public:
    RankCache(std::string keyPrefix, std::vector<std::string> boardIds);

    // Each read checks the board's ready marker in the same round trip and throws BoardNotReady
    // when it is missing.
    awaitable<RankedPage> top(RedisPipeline& redis, std::string board, std::int64_t limit);
    // The player with up to radius neighbours each side, in one round trip; nullopt without a score.
    awaitable<std::optional<RankedPage>> around(RedisPipeline& redis, std::string board, std::int64_t accountId,
                                                std::int64_t radius);
    awaitable<std::optional<RankedScore>> scoreOf(RedisPipeline& redis, std::string board, std::int64_t accountId);
    // When add, keeps the higher of the held and the given score; then the count of players above
    // score, in one round trip.
    awaitable<std::int64_t> countAboveAfterPost(RedisPipeline& redis, std::string board, std::int64_t accountId,
                                                std::int64_t score, bool add);
    awaitable<void> remove(RedisPipeline& redis, std::int64_t accountId);  // from every board

    // Refills the board's set: empties it, then adds the pages that nextPage gives (each after
    // the last account id of the previous page; an empty page ends) and sets the ready marker.
    // Returns false without doing anything when another process is rebuilding it, and true
    // without refilling it when the set is already ready.
    using PageReader = std::function<awaitable<std::vector<RankedMember>>(std::int64_t afterAccountId)>;
    awaitable<bool> rebuild(RedisPipeline& redis, std::string board, PageReader nextPage);

    awaitable<bool> healthy(RedisPipeline& redis);

private:
    awaitable<void> dropStaleMarkers(RedisPipeline& redis);
    // The commands as one MULTI/EXEC transaction; EXEC's answer, every reply checked.
    awaitable<RedisReplyPtr> transaction(RedisPipeline& redis, std::vector<std::vector<std::string>> commands);
    // Every command's reply, any error reply thrown as RedisUnavailable.
    static awaitable<std::vector<RedisReplyPtr>> exchange(RedisPipeline& redis,
                                                          std::vector<std::vector<std::string>> commands);

    std::string prefix_;
    std::vector<std::string> boards_;
    std::atomic<bool> stale_{false};

    std::string boardKey(const std::string& board) const;
    std::string readyKey(const std::string& board) const;
    std::string lockKey(const std::string& board) const;
};

}  // namespace server
