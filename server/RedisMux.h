#pragma once
// One connection to Redis shared by every thread of a process: a call writes its commands whole
// and waits for its replies, which a reader thread hands out in the order they were written.
// Calls made at the same time share Redis's reads and writes (a pipeline), so Redis spends one
// system call on many commands where a connection per call costs it two for each. After a
// failure (or a reply that takes longer than the endpoint's timeout) the connection is closed,
// every call waiting on it fails with RedisUnavailable, and no new one is tried for a second.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/RedisPool.h"

namespace server {

struct ReplyDeleter {
    void operator()(redisReply* reply) const;
};
using RedisReplyPtr = std::unique_ptr<redisReply, ReplyDeleter>;

class RedisMux {
public:
    explicit RedisMux(RedisEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
    ~RedisMux();
    RedisMux(const RedisMux&) = delete;
    RedisMux& operator=(const RedisMux&) = delete;

    // The replies of the commands, in order (error replies included). Throws RedisUnavailable.
    std::vector<RedisReplyPtr> call(const std::vector<std::vector<std::string>>& commands);

private:
    struct Waiter {
        std::size_t expected = 0;
        std::vector<RedisReplyPtr> replies;
        std::string error;  // set when the connection failed first
        bool done = false;
        std::condition_variable answered;
    };
    struct Connection;

    std::shared_ptr<Connection> connect();  // with mutex_ held
    void readReplies(std::shared_ptr<Connection> connection);
    void fail(Connection& connection, const std::string& why);  // with mutex_ held

    RedisEndpoint endpoint_;
    std::mutex mutex_;  // guards everything below, and each write to the connection
    std::shared_ptr<Connection> current_;
    std::vector<std::pair<std::shared_ptr<Connection>, std::thread>> readers_;
    std::chrono::steady_clock::time_point retryAfter_{};
};

}  // namespace server
