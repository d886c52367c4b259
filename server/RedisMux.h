#pragma once
// One connection to Redis shared by every thread of a process: a call writes its commands whole
// and waits for its replies, which come back in the order the commands were written. Calls made
// at the same time share Redis's reads and writes (a pipeline), so Redis spends one system call on
// many commands where a connection per call costs it two for each. There is no reader thread: one
// waiting caller at a time reads the socket and hands out the replies it finds, so a call alone
// on the connection reads its own answer and no thread is woken on its behalf. After a failure
// (or no reply within the endpoint's timeout) the connection is closed, every call waiting on it
// fails with RedisUnavailable, and no new one is tried for a second.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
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
        std::condition_variable answered;  // done, or nobody reads: the waiter may take over
    };
    struct Connection;

    std::shared_ptr<Connection> connect();  // with mutex_ held
    void write(Connection& connection, const std::string& bytes);  // with mutex_ held
    void readOneReply(Connection& connection, std::unique_lock<std::mutex>& lock);
    void fail(Connection& connection, const std::string& why);  // with mutex_ held

    RedisEndpoint endpoint_;
    std::mutex mutex_;  // guards everything below and the connections' state, and each write
    std::shared_ptr<Connection> current_;
    std::chrono::steady_clock::time_point retryAfter_{};
};

}  // namespace server
