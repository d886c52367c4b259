// The shared Redis connection when Redis stops reading: a call fails within the endpoint's
// timeout, whether it waits for its answer or cannot even finish writing its command, and the
// connection works again once Redis does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "server/RedisMux.h"
#include "LocalEngines.h"

#include <hiredis.h>

namespace {

using Clock = std::chrono::steady_clock;

TEST(RedisMux, ACallToAFrozenRedisFailsWithinTheTimeoutAndTheNextOneAfterThawWorks) {
    struct Case {
        const char* what;
        std::size_t valueBytes;  // of the one SET sent
    };
    const Case cases[] = {
        {"a small command: written, its answer never comes", 16},
        {"a command larger than the socket buffers: its write cannot finish", 64u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        servertest::LocalRedis redis;
        server::RedisEndpoint endpoint;
        endpoint.socket = redis.socket();
        endpoint.timeout = std::chrono::milliseconds(300);
        server::RedisMux mux(endpoint);
        ASSERT_EQ(mux.call({{"PING"}}).at(0)->type, REDIS_REPLY_STATUS);

        redis.freeze();
        const auto start = Clock::now();
        EXPECT_THROW(mux.call({{"SET", "k", std::string(c.valueBytes, 'x')}}), server::RedisUnavailable);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        redis.thaw();

        // The failed connection is given up; after the pause a new one answers.
        std::this_thread::sleep_for(server::kRedisRetryPause + std::chrono::milliseconds(100));
        const auto replies = mux.call({{"PING"}});
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(std::string(replies[0]->str), "PONG");
    }
}

}  // namespace
