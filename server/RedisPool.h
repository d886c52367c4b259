#pragma once
// A pool of connections to one Redis, shared by the server's threads. A connection is borrowed for
// one exchange and given back when it went well, or discarded when Redis failed (its state is then
// unknown). After a failure no new connection is tried for a second, so a Redis that is down costs a
// request no connect time-out.
#include <sys/time.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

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

// True for Redis's answer to EVALSHA of a script it does not hold.
bool isNoScript(const redisReply* reply);

struct RedisEndpoint {
    std::string socket;  // a Unix socket; when empty, host and port
    std::string host = "127.0.0.1";
    int port = 6379;
    std::chrono::milliseconds timeout{250};
};

// How long a failed Redis is left alone before a new connection is tried.
inline constexpr std::chrono::seconds kRedisRetryPause{1};

// The endpoint's timeout as the socket calls take it.
timeval timeoutOf(const RedisEndpoint& endpoint);

// A new connection to the endpoint, its reads and writes limited to the endpoint's timeout.
// Throws RedisUnavailable with hiredis's reason.
redisContext* connectRedis(const RedisEndpoint& endpoint);

class RedisPool {
public:
    explicit RedisPool(RedisEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
    ~RedisPool();
    RedisPool(const RedisPool&) = delete;
    RedisPool& operator=(const RedisPool&) = delete;

    // An idle connection, or a new one (then fresh is set when given). Throws RedisUnavailable.
    redisContext* borrow(bool* fresh = nullptr);
    void giveBack(redisContext* context);
    // Closes a connection whose exchange failed, holds off new ones for a moment, and throws
    // RedisUnavailable with what + the connection's own reason.
    [[noreturn]] void discard(redisContext* context, const std::string& what);
    // The script's reply on a borrowed connection, by its hash and by its text when Redis does not
    // hold it yet; an error reply is returned as it came. Throws RedisUnavailable.
    RedisReplyPtr runScript(const RedisScript& script, const std::vector<std::string>& keysAndArgs, std::size_t keys);

private:
    RedisEndpoint endpoint_;
    std::mutex mutex_;
    std::vector<redisContext*> idle_;
    std::chrono::steady_clock::time_point retryAfter_{};  // fail fast until then after a failure
};

}  // namespace server
