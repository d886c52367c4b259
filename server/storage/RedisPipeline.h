#pragma once
// One Redis connection shared by every request of one event-loop thread: each request's commands
// go out at once behind those of the requests before it, and the replies, which Redis gives in
// order, are handed back to each. The thread never waits on Redis; a request waits at most the
// endpoint's timeout, after which the connection counts as failed.
//
// A failure (refused connection, lost connection, timeout) fails every exchange in flight with
// RedisUnavailable; no new connection is tried for a second, so a Redis that is down costs a
// request nothing but the fallback. This is the server's one way to Redis.
#include <sys/time.h>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "server/support/AsioSupport.h"
#include "server/storage/WatchedSocket.h"

struct redisContext;
struct redisReply;

namespace server {

struct RedisUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A Lua script sent by its SHA-1 (EVALSHA), so that Redis neither receives nor hashes its text
// on every call; a Redis that does not hold it (NOSCRIPT: restarted, flushed) is sent the text.
struct RedisScript {
    explicit RedisScript(const char* text);
    const char* text;
    std::string sha1;  // hex
    // The call's arguments after the script: the key count, the keys, then ARGV.
    std::vector<std::string> call(bool byHash, const std::vector<std::string>& keysAndArgs, std::size_t keys) const;
};

struct ReplyDeleter {
    void operator()(redisReply* reply) const;
};
using RedisReplyPtr = std::unique_ptr<redisReply, ReplyDeleter>;

struct RedisEndpoint {
    std::string socket;  // a Unix socket; when empty, host and port
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string user;      // with password: AUTH user password (an ACL user)
    std::string password;  // when not empty: AUTH [user] password on every new connection
    std::chrono::milliseconds timeout{250};
};

// How long a failed Redis is left alone before a new connection is tried.
inline constexpr std::chrono::seconds kRedisRetryPause{1};

class RedisPipeline {
public:
    RedisPipeline(asio::io_context& loop, asio::thread_pool& blocking, RedisEndpoint endpoint);
    ~RedisPipeline();
    RedisPipeline(const RedisPipeline&) = delete;
    RedisPipeline& operator=(const RedisPipeline&) = delete;

    // Every reply of the commands, error replies included. Throws RedisUnavailable. Runs on the
    // loop's thread only.
    awaitable<std::vector<RedisReplyPtr>> exchange(std::vector<std::vector<std::string>> commands);
    // The script's reply, by its hash and by its text when Redis does not hold it yet; an error
    // reply is returned as it came.
    awaitable<RedisReplyPtr> script(const RedisScript& script, std::vector<std::string> keysAndArgs, std::size_t keys);

    // Closes the connection (the exchanges in flight fail); the loop may then end.
    void close();

private:
    struct Exchange {
        std::size_t expected = 0;
        std::vector<RedisReplyPtr> replies;
        std::chrono::steady_clock::time_point deadline;
        std::function<void(std::exception_ptr, std::vector<RedisReplyPtr>)> done;
    };

    awaitable<void> connect();
    void adopt(redisContext* context);
    void readReplies();
    void flush();
    void armWatchdog();
    void fail(const std::string& why);

    asio::thread_pool& blocking_;
    RedisEndpoint endpoint_;
    redisContext* context_ = nullptr;
    WatchedSocket socket_;
    ConnectGate gate_;
    asio::steady_timer watchdog_;
    bool watching_ = false;
    std::chrono::steady_clock::time_point retryAfter_{};
    std::string lastFailure_ = "Redis is not connected";
    std::deque<std::shared_ptr<Exchange>> exchanges_;  // sent, in the order of their replies
};

}  // namespace server
