#include "server/RedisPool.h"

#include <hiredis.h>

namespace server {

namespace {
constexpr std::chrono::seconds kRetryPause{1};
constexpr std::size_t kMaxIdleConnections = 64;
}  // namespace

RedisPool::~RedisPool() {
    for (redisContext* context : idle_) redisFree(context);
}

redisContext* RedisPool::borrow(bool* fresh) {
    if (fresh != nullptr) *fresh = false;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            redisContext* context = idle_.back();
            idle_.pop_back();
            return context;
        }
        if (std::chrono::steady_clock::now() < retryAfter_) throw RedisUnavailable("Redis failed less than a second ago");
    }
    timeval timeout{};
    timeout.tv_sec = endpoint_.timeout.count() / 1000;
    timeout.tv_usec = (endpoint_.timeout.count() % 1000) * 1000;
    redisContext* context = endpoint_.socket.empty()
                                ? redisConnectWithTimeout(endpoint_.host.c_str(), endpoint_.port, timeout)
                                : redisConnectUnixWithTimeout(endpoint_.socket.c_str(), timeout);
    if (context == nullptr || context->err != 0) {
        const std::string why = context != nullptr ? context->errstr : "out of memory";
        if (context != nullptr) redisFree(context);
        std::lock_guard lock(mutex_);
        retryAfter_ = std::chrono::steady_clock::now() + kRetryPause;
        throw RedisUnavailable("cannot connect to Redis: " + why);
    }
    redisSetTimeout(context, timeout);
    if (fresh != nullptr) *fresh = true;
    return context;
}

void RedisPool::giveBack(redisContext* context) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdleConnections) {
        idle_.push_back(context);
    } else {
        redisFree(context);
    }
}

void RedisPool::discard(redisContext* context, const std::string& what) {
    const std::string why = context->errstr[0] != '\0' ? context->errstr : "no reply";
    redisFree(context);
    {
        std::lock_guard lock(mutex_);
        retryAfter_ = std::chrono::steady_clock::now() + kRetryPause;
    }
    throw RedisUnavailable(what + why);
}

}  // namespace server
