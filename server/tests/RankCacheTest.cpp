// The leaderboard sets in Redis, as several server processes share them, and the connections
// they are read over when Redis stops answering or refuses a command.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <hiredis.h>

#include <boost/asio/use_future.hpp>

#include "server/storage/RankCache.h"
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

// An event loop on a thread of its own with its Redis pipeline, as each loop of a server has,
// and a way to run a call on it and wait for its answer.
class Loop {
public:
    explicit Loop(const server::RedisEndpoint& endpoint) : redis_(context_, blocking_, endpoint) {
        thread_ = std::thread([this] { context_.run(); });
    }
    ~Loop() {
        boost::asio::post(context_, [this] {
            redis_.close();
            work_.reset();
        });
        thread_.join();
        blocking_.join();
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // The answer of call(pipeline), or what it threw.
    template <typename Call>
    auto run(Call call) {
        return boost::asio::co_spawn(context_, call(redis_), boost::asio::use_future).get();
    }

private:
    boost::asio::io_context context_{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{context_.get_executor()};
    boost::asio::thread_pool blocking_{1};
    server::RedisPipeline redis_;
    std::thread thread_;
};

server::RankCache::PageReader pagesOf(std::vector<server::RankedMember> members) {
    return [members](std::int64_t after) -> server::awaitable<std::vector<server::RankedMember>> {
        co_return after > 0 ? std::vector<server::RankedMember>{} : members;
    };
}

std::int64_t playerCount(Loop& loop, server::RankCache& cache) {
    return loop.run([&](server::RedisPipeline& redis) { return cache.top(redis, kBoard, 10); }).playerCount;
}

// The player's 0-based place in the board's order.
std::optional<std::int64_t> placeOf(Loop& loop, server::RankCache& cache, std::int64_t accountId) {
    const auto page = loop.run([&](server::RedisPipeline& redis) { return cache.around(redis, kBoard, accountId, 0); });
    if (!page) return std::nullopt;
    return page->firstPlace;
}

bool rebuild(Loop& loop, server::RankCache& cache, server::RankCache::PageReader pages) {
    return loop.run([&](server::RedisPipeline& redis) { return cache.rebuild(redis, kBoard, pages); });
}

// Two processes find a board's set missing at once. The first fills it; the second gets the
// rebuild lock only once the first has let it go, by which time the set is filled and has taken
// new posts. The second must not empty the set and fill it again: that loses nothing only if
// PostgreSQL holds everything, sends every reader to SQL while it runs, and, with many processes,
// runs again and again.
TEST(RankCache, ARebuildStartedAfterAnotherHasFilledTheSetLeavesTheSetAlone) {
    servertest::LocalRedis redis;
    Loop firstLoop(endpointOf(redis));
    Loop secondLoop(endpointOf(redis));
    server::RankCache first("lumen:", {kBoard});
    server::RankCache second("lumen:", {kBoard});
    int pagesRead = 0;
    const server::RankCache::PageReader counted = pagesOf({{1, 500}, {2, 300}});
    const server::RankCache::PageReader stored = [&](std::int64_t after) {
        ++pagesRead;
        return counted(after);
    };
    ASSERT_THROW(playerCount(secondLoop, second), server::BoardNotReady);  // what sends the second process to rebuild

    ASSERT_TRUE(rebuild(firstLoop, first, stored));
    const int pagesOfOneRebuild = pagesRead;
    // A post once the set is filled.
    EXPECT_EQ(firstLoop.run([&](server::RedisPipeline& pipeline) {
        return first.countAboveAfterPost(pipeline, kBoard, 3, 400, true);
    }),
              1);

    EXPECT_TRUE(rebuild(secondLoop, second, stored)) << "the set is ready: the caller may read it";
    EXPECT_EQ(pagesRead, pagesOfOneRebuild) << "the set was read from PostgreSQL again";
    EXPECT_EQ(playerCount(secondLoop, second), 3);
    EXPECT_EQ(placeOf(secondLoop, second, 3), 1);
}

TEST(RankCache, AReadFromAFrozenRedisFailsWithinTheTimeoutAndTheNextOneAfterThawWorks) {
    servertest::LocalRedis redis;
    Loop loop(endpointOf(redis, std::chrono::milliseconds(300)));
    server::RankCache cache("lumen:", {kBoard});
    ASSERT_TRUE(rebuild(loop, cache, pagesOf({{1, 500}})));
    ASSERT_EQ(playerCount(loop, cache), 1);

    redis.freeze();
    const auto start = Clock::now();
    EXPECT_THROW(playerCount(loop, cache), server::RedisUnavailable);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    redis.thaw();

    // The failed connection is given up; after the pause a new one answers.
    std::this_thread::sleep_for(server::kRedisRetryPause + std::chrono::milliseconds(100));
    EXPECT_EQ(playerCount(loop, cache), 1);
}

// A command Redis refuses among others sent at once must leave no reply behind for the next
// read on the same connection, and the sets it may have left short must be refilled.
TEST(RankCache, ACommandRefusedInAPipelineLeavesNoRepliesForTheNextRead) {
    servertest::LocalRedis redis;
    Loop loop(endpointOf(redis));
    const std::string broken = "test.broken";
    server::RankCache cache("lumen:", {broken, kBoard});
    ASSERT_TRUE(rebuild(loop, cache, pagesOf({{1, 500}, {2, 300}})));
    redisDirect(redis, {"SET", "lumen:board:" + broken, "not a sorted set"});

    // ZREM on the string: WRONGTYPE.
    EXPECT_THROW(loop.run([&](server::RedisPipeline& pipeline) { return cache.remove(pipeline, 7); }),
                 server::RedisUnavailable);
    // The failed write marks the sets stale: the next read finds them unfilled, and they are
    // filled again.
    EXPECT_THROW(playerCount(loop, cache), server::BoardNotReady);
    ASSERT_TRUE(rebuild(loop, cache, pagesOf({{1, 500}, {2, 300}})));
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(playerCount(loop, cache), 2);
        EXPECT_EQ(placeOf(loop, cache, 2), 1);
    }
}

}  // namespace
