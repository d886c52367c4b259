// The leaderboard sets in Redis, as several server processes share them, and the connections
// they are read over when Redis stops answering or refuses a command.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <hiredis.h>

#include "server/RankCache.h"
#include "LocalEngines.h"

namespace {

const std::string kBoard = "test.board";

using Clock = std::chrono::steady_clock;

server::RedisEndpoint endpointOf(const servertest::LocalRedis& redis,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    server::RedisEndpoint endpoint;
    endpoint.socket = redis.socket();
    endpoint.timeout = timeout;
    return endpoint;
}

// A command straight to Redis, as an operator (or another program) would send it.
void redisDirect(const servertest::LocalRedis& redis, const std::vector<std::string>& args) {
    redisContext* context = redisConnectUnix(redis.socket().c_str());
    ASSERT_TRUE(context != nullptr && context->err == 0);
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    freeReplyObject(redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    redisFree(context);
}

server::RankCache::PageReader pagesOf(std::vector<server::RankedMember> members) {
    return [members](std::int64_t after) -> std::vector<server::RankedMember> {
        return after > 0 ? std::vector<server::RankedMember>{} : members;
    };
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
    const server::RankCache::PageReader counted = pagesOf({{1, 500}, {2, 300}});
    const server::RankCache::PageReader stored = [&](std::int64_t after) {
        ++pagesRead;
        return counted(after);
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

TEST(RankCache, AReadFromAFrozenRedisFailsWithinTheTimeoutAndTheNextOneAfterThawWorks) {
    servertest::LocalRedis redis;
    server::RankCache cache(endpointOf(redis, std::chrono::milliseconds(300)), "lumen:", {kBoard});
    ASSERT_TRUE(cache.rebuild(kBoard, pagesOf({{1, 500}})));
    ASSERT_EQ(cache.count(kBoard), 1);

    redis.freeze();
    const auto start = Clock::now();
    EXPECT_THROW(cache.count(kBoard), server::RedisUnavailable);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    redis.thaw();

    // The failed connection is given up; after the pause a new one answers.
    std::this_thread::sleep_for(server::kRedisRetryPause + std::chrono::milliseconds(100));
    EXPECT_EQ(cache.count(kBoard), 1);
}

// A command Redis refuses in the middle of a pipeline ends the exchange with replies still
// unread; the connection must not carry them to the next read.
TEST(RankCache, ACommandRefusedInAPipelineLeavesNoRepliesForTheNextRead) {
    servertest::LocalRedis redis;
    const std::string broken = "test.broken";
    server::RankCache cache(endpointOf(redis), "lumen:", {broken, kBoard});
    ASSERT_TRUE(cache.rebuild(kBoard, pagesOf({{1, 500}, {2, 300}})));
    redisDirect(redis, {"SET", "lumen:board:" + broken, "not a sorted set"});

    EXPECT_THROW(cache.remove(7), server::RedisUnavailable);  // ZREM on the string: WRONGTYPE
    // The failed write marks the sets stale: the next read finds them unfilled, and they are
    // filled again.
    EXPECT_THROW(cache.count(kBoard), server::BoardNotReady);
    ASSERT_TRUE(cache.rebuild(kBoard, pagesOf({{1, 500}, {2, 300}})));
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(cache.count(kBoard), 2);
        EXPECT_EQ(cache.placeOf(kBoard, 2), 1);
    }
}

}  // namespace
