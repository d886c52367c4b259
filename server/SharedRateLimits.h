#pragma once
// The rate-limit buckets of every process in Redis, so that N processes behind one balancer allow
// a client the configured rate once, not N times. A request spends from its buckets (address,
// sign-ins, token) in one script run, on Redis's clock. While Redis cannot answer, each process
// falls back to its own buckets (RateLimiter), says so in its log once, and again when Redis is
// back.
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/RankCache.h"
#include "server/RateLimiter.h"


namespace server {

class SharedRateLimits {
public:
    struct Spend {
        RateLimiter& local;  // the rate, the burst and the per-process fallback
        std::string bucket;  // e.g. "address", "token"
        std::string key;     // the address, or the token's hash
    };
    struct Refusal {
        std::size_t index = 0;  // of the first spend refused
        int retryAfterSeconds = 1;
    };

    // shared = false keeps every bucket in the process, as with no Redis at all.
    SharedRateLimits(RedisEndpoint endpoint, std::string keyPrefix, bool shared);
    ~SharedRateLimits();
    SharedRateLimits(const SharedRateLimits&) = delete;
    SharedRateLimits& operator=(const SharedRateLimits&) = delete;

    // A spend sent to Redis whose verdict is read later, so that the caller can do read-only
    // work (the session look-up) while the script runs. Destroying it unread drops the connection.
    class Pending {
    public:
        Pending(Pending&& other) noexcept;
        Pending& operator=(Pending&&) = delete;
        ~Pending();

    private:
        friend class SharedRateLimits;
        Pending(SharedRateLimits& owner, std::vector<Spend> spends) : owner_(owner), spends_(std::move(spends)) {}
        SharedRateLimits& owner_;
        std::vector<Spend> spends_;
        std::vector<std::size_t> counted_;  // the spends with a limit, in order
        redisContext* context_ = nullptr;   // set while the script's reply is unread
    };

    // Spends one from each bucket in order until one has none; nullopt when all allowed it.
    std::optional<Refusal> spend(const std::vector<Spend>& spends);
    // spend() in two halves: send, then read the verdict (on the process's own buckets when
    // Redis failed either way).
    Pending send(std::vector<Spend> spends);
    std::optional<Refusal> verdict(Pending& pending);

private:
    void sendToRedis(Pending& pending);
    std::optional<Refusal> readFromRedis(Pending& pending);
    [[noreturn]] void failed(redisContext* context, const std::string& what);
    static std::optional<Refusal> spendLocally(const std::vector<Spend>& spends);

    RedisPool pool_;
    std::string prefix_;
    bool shared_;
    std::atomic<bool> fallingBack_{false};
};

}  // namespace server
