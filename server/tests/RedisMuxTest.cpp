// The shared Redis connection: calls made at once from many threads each get their own replies,
// whichever of them reads the socket; and when Redis stops reading, a call fails within the
// endpoint's timeout, whether it waits for its answer or cannot even finish writing its command,
// and the connection works again once Redis does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/RedisMux.h"
#include "LocalEngines.h"

#include <hiredis.h>

namespace {

using Clock = std::chrono::steady_clock;

TEST(RedisMux, CallsMadeAtOnceEachGetTheirOwnReplies) {
    servertest::LocalRedis redis;
    server::RedisEndpoint endpoint;
    endpoint.socket = redis.socket();
    endpoint.timeout = std::chrono::seconds(5);
    server::RedisMux mux(endpoint);
    constexpr int kThreads = 16;
    constexpr int kCalls = 300;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int call = 0; call < kCalls; ++call) {
                // One to three commands a call, so that replies of one call arrive in several reads.
                std::vector<std::vector<std::string>> commands;
                for (int k = 0; k <= call % 3; ++k)
                    commands.push_back({"ECHO", std::to_string(t) + "/" + std::to_string(call) + "/" + std::to_string(k)});
                std::vector<server::RedisReplyPtr> replies;
                try {
                    replies = mux.call(commands);
                } catch (const server::RedisUnavailable&) {
                    ++wrong[static_cast<std::size_t>(t)];
                    continue;
                }
                bool same = replies.size() == commands.size();
                for (std::size_t k = 0; same && k < replies.size(); ++k)
                    same = replies[k]->type == REDIS_REPLY_STRING && commands[k][1] == replies[k]->str;
                if (!same) ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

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
