#pragma once
// The leaderboards: PostgreSQL keeps each player's best score on each board; Redis answers the
// ranks. A rank is 1 + the number of players with a strictly higher score, so equal scores share
// a rank; within a rank, players are listed by account id, highest first. When Redis cannot
// answer, the same answers come from PostgreSQL (slower), logged and counted as fallbacks.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Bounds.h"
#include "server/support/AsioSupport.h"
#include "server/storage/PgPipeline.h"
#include "server/support/ServerConfig.h"

namespace server {

struct LoopEngines;
class Metrics;
class RankCache;
struct RankedPage;

struct BoardEntry {
    std::int64_t rank = 0;
    std::int64_t accountId = 0;
    std::string displayName;
    std::int64_t score = 0;
};

struct BoardPage {
    std::int64_t playerCount = 0;
    std::vector<BoardEntry> entries;
};

struct PostedScore {
    bool improved = false;  // the post beat (or was) the player's first score
    std::int64_t best = 0;
    std::int64_t rank = 0;
};

struct PlayerRank {
    std::int64_t score = 0;
    std::int64_t rank = 0;
    std::int64_t playerCount = 0;
};

class Leaderboards {
public:
    static constexpr int kMaxPage = protocol::kMaxTopLimit;
    static constexpr int kMaxRadius = protocol::kMaxRadius;

    Leaderboards(RankCache& cache, Metrics& metrics, std::vector<BoardDefinition> boards);

    // Throws ApiError 404 for a board that is not configured.
    const BoardDefinition& board(const std::string& id) const;
    const std::vector<BoardDefinition>& boards() const { return boards_; }

    // A post: kept when it beats the player's best. Throws ApiError 422 for a score above the
    // board's bound, 403 for a board of verified stars (raised by raiseVerified only).
    awaitable<PostedScore> post(LoopEngines& engines, std::string board, std::int64_t accountId, std::int64_t score);
    // The same for a figure the server computed itself (a sum of verified stars).
    awaitable<PostedScore> raiseVerified(LoopEngines& engines, std::string board, std::int64_t accountId,
                                         std::int64_t score);
    // The board of verified stars of a set ('S' or 'B'); nullptr when none is configured.
    const BoardDefinition* starBoard(char set) const;
    // The board of verified endless runs; nullptr when none is configured.
    const BoardDefinition* runBoard() const;
    // The best `limit` players, with names.
    awaitable<BoardPage> top(LoopEngines& engines, std::string board, int limit);
    // The player's entry with up to radius entries on each side; nullopt without a score.
    awaitable<std::optional<BoardPage>> around(LoopEngines& engines, std::string board, std::int64_t accountId,
                                               int radius);
    // The player's best score and its rank; nullopt without a score.
    awaitable<std::optional<PlayerRank>> rankOf(LoopEngines& engines, std::string board, std::int64_t accountId);

    // Every statement the above run, for the connections to prepare.
    static std::vector<const PgQuery*> queries();
    static const PgQuery kNames;
    static const PgQuery kUpsertScore;
    static const PgQuery kScoreOf;

private:
    struct SqlSource;  // the rank queries in SQL alone
    template <typename T, typename OnRedis, typename OnSql>
    awaitable<T> ranked(LoopEngines& engines, const std::string& board, OnRedis onRedis, OnSql onSql);
    awaitable<bool> rebuild(LoopEngines& engines, const std::string& board);  // false while another process fills it
    static BoardPage entriesOf(const RankedPage& ranked);
    void noteRedisFailure(const std::string& why);
    void noteRedisAnswered();
    void checkScore(const std::string& board, std::int64_t score) const;
    awaitable<PostedScore> store(LoopEngines& engines, std::string board, std::int64_t accountId, std::int64_t score);
    static awaitable<void> addNames(PgPipeline& postgres, BoardPage& page);

    RankCache& cache_;
    Metrics& metrics_;
    std::vector<BoardDefinition> boards_;
    std::atomic<bool> redisFailing_{false};
};

}  // namespace server
