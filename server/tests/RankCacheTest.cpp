// The leaderboard sets in Redis, as several server processes share them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/RankCache.h"
#include "LocalEngines.h"

namespace {

const std::string kBoard = "test.board";

server::RedisEndpoint endpointOf(const servertest::LocalRedis& redis) {
    server::RedisEndpoint endpoint;
    endpoint.socket = redis.socket();
    endpoint.timeout = std::chrono::seconds(5);
    return endpoint;
}

// Two processes find a board's set missing at once. The first fills it; the second gets the
// rebuild lock only once the first has let it go, by which time the set is filled and has taken
// new posts. The second must not empty the set and fill it again: that loses nothing only if
// PostgreSQL holds everything, sends every reader to SQL while it runs, and, with many processes,
// runs again and again.
TEST(RankCache, ARebuildStartedAfterAnotherHasFilledTheSetLeavesTheSetAlone) {
    servertest::LocalRedis redis;
    server::RankCache first(endpointOf(redis), "lumen:", {kBoard});
    server::RankCache second(endpointOf(redis), "lumen:", {kBoard});
    int pagesRead = 0;
    const server::RankCache::PageReader stored = [&](std::int64_t after) -> std::vector<server::RankedMember> {
        ++pagesRead;
        if (after > 0) return {};
        return {{1, 500}, {2, 300}};
    };
    ASSERT_THROW(second.count(kBoard), server::BoardNotReady);  // what sends the second process to rebuild

    ASSERT_TRUE(first.rebuild(kBoard, stored));
    const int pagesOfOneRebuild = pagesRead;
    EXPECT_EQ(first.countAboveAfterPost(kBoard, 3, 400, true), 1);  // a post once the set is filled

    EXPECT_TRUE(second.rebuild(kBoard, stored)) << "the set is ready: the caller may read it";
    EXPECT_EQ(pagesRead, pagesOfOneRebuild) << "the set was read from PostgreSQL again";
    EXPECT_EQ(second.count(kBoard), 3);
    EXPECT_EQ(second.placeOf(kBoard, 3), 1);
}

}  // namespace
