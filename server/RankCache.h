#pragma once
// The leaderboards' ranks in Redis: one sorted set per board holding each player's best score
// (members are zero-padded account ids, so that equal scores order by account id, as in SQL).
// A board's set is trusted only while its "ready" marker exists; it is filled from PostgreSQL
// when that marker is missing. Every call throws RedisUnavailable when Redis cannot answer; the
// caller then answers from PostgreSQL. A write that could not reach Redis marks every board
// stale, and the first connection that works again drops the markers so the sets are rebuilt.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "server/AsioSupport.h"
#include "server/RedisPipeline.h"
#include "server/RedisPool.h"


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

class RankCache {
public:
    RankCache(RedisEndpoint endpoint, std::string keyPrefix, std::vector<std::string> boardIds);
    ~RankCache();
    RankCache(const RankCache&) = delete;
    RankCache& operator=(const RankCache&) = delete;

    // False while the board's set has not been filled from PostgreSQL.
    bool ready(const std::string& board);
    // When add, keeps the higher of the held and the given score; then countAbove(score), in one
    // round trip.
    std::int64_t countAboveAfterPost(const std::string& board, std::int64_t accountId, std::int64_t score, bool add);
    void remove(std::int64_t accountId);  // from every board

    // Each read runs with the check of the ready marker, in one round trip, and throws
    // BoardNotReady when the marker is missing.
    std::int64_t count(const std::string& board);
    std::int64_t countAbove(const std::string& board, std::int64_t score);
    std::optional<std::int64_t> scoreOf(const std::string& board, std::int64_t accountId);
    // 0-based place in the board's order (best first); nullopt when the player has no score.
    std::optional<std::int64_t> placeOf(const std::string& board, std::int64_t accountId);
    std::vector<RankedMember> range(const std::string& board, std::int64_t offset, std::int64_t limit);
    RankedPage page(const std::string& board, std::int64_t offset, std::int64_t limit);
    // The player with up to radius neighbours each side, in one round trip; nullopt without a score.
    std::optional<RankedPage> around(const std::string& board, std::int64_t accountId, std::int64_t radius);

    // Refills the board's set: empties it, then adds the pages that nextPage gives (each after
    // the last account id of the previous page; an empty page ends) and sets the ready marker.
    // Returns false without doing anything when another process is rebuilding it, and true
    // without refilling it when the set is already ready.
    using PageReader = std::function<std::vector<RankedMember>(std::int64_t afterAccountId)>;
    bool rebuild(const std::string& board, const PageReader& nextPage);

    bool healthy();

    // The same reads and the post on a loop's Redis pipeline, for the requests of an event loop.
    // nullopt when this way cannot answer (Redis failed, the set is to be rebuilt or its markers
    // to be dropped, the script to be loaded): the blocking form above then answers, or falls back.
    awaitable<std::optional<RankedPage>> topOnLoop(RedisPipeline& redis, const std::string& board, std::int64_t limit);
    awaitable<std::optional<std::optional<RankedPage>>> aroundOnLoop(RedisPipeline& redis, const std::string& board,
                                                                     std::int64_t accountId, std::int64_t radius);
    awaitable<std::optional<std::int64_t>> countAboveAfterPostOnLoop(RedisPipeline& redis, const std::string& board,
                                                                     std::int64_t accountId, std::int64_t score,
                                                                     bool add);

private:
    class Lease;
    redisContext* connect();
    void dropMarkersIfStale(redisContext* context);
    void dropStaleMarkers();
    // The commands as one MULTI/EXEC transaction; EXEC's answer.
    RedisReplyPtr transaction(const std::vector<std::vector<std::string>>& commands);
    awaitable<std::optional<RedisReplyPtr>> transactionOnLoop(RedisPipeline& redis,
                                                              const std::vector<std::vector<std::string>>& commands);
    std::vector<std::vector<std::string>> postCommands(const std::string& board, std::int64_t accountId,
                                                       std::int64_t score, bool add) const;
    static std::int64_t countAfterPostOf(const redisReply* exec, const std::string& board, bool add);
    std::vector<std::vector<std::string>> topCommands(const std::string& board, std::int64_t limit) const;
    static RankedPage topPageOf(const redisReply* exec, const std::string& board, std::int64_t limit);
    std::vector<std::string> aroundArguments(const std::string& board, std::int64_t accountId,
                                             std::int64_t radius) const;
    static std::optional<RankedPage> aroundPageOf(const redisReply* reply, const std::string& board);
    RedisReplyPtr script(const RedisScript& script, const std::vector<std::string>& keysAndArgs, std::size_t keys);
    // The answer of `command board-key args…`, run only while the board is ready.
    template <typename Read>
    auto readyRead(const std::string& board, const std::vector<std::string>& command, Read&& read);
    void fillPages(Lease& lease, const std::string& board, const PageReader& nextPage, std::int64_t& after,
                   std::int64_t& added);

    RedisPool pool_;
    std::string prefix_;
    std::vector<std::string> boards_;
    std::atomic<bool> stale_{false};

    std::string boardKey(const std::string& board) const;
    std::string readyKey(const std::string& board) const;
    std::string lockKey(const std::string& board) const;
};

}  // namespace server
