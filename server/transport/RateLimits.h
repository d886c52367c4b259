#pragma once
// The rate limits: token buckets by key (an address, a session token's hash), each key allowed
// `burst` requests at once and regaining `ratePerSecond`. The buckets are kept in Redis and shared
// by every process, so that N processes behind one balancer allow a client the configured rate
// once, not N times. While Redis cannot answer, each process spends from buckets of its own, says
// so in its log once, and again when Redis is back; those buckets are forgotten once refilled, so
// they stay as few as the keys active in the last burst/rate seconds.
//
// Two ways to spend, chosen per request:
// - Ahead of Redis: a bucket whose burst is at least kAheadShare may be spent up to burst /
//   kAheadShare times in a process before Redis has counted those spends. The process's own bucket
//   (same rate and burst) decides at once, and the spends go to Redis in one batch every few
//   milliseconds; Redis's answer (the bucket's level) sends the bucket back to the exact way while
//   it is low. A batch may take a shared bucket below zero: that debt is paid back before the next
//   spend is allowed, so over any stretch of time the rate holds; only a burst can go over, by at
//   most burst / kAheadShare for each process.
// - Exact: one script run on Redis's clock that spends from every bucket or refuses, for small
//   bursts, for the limits marked exact (sign-ins), and for a bucket that runs low.
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "server/support/AsioSupport.h"
#include "server/storage/RedisPipeline.h"

namespace server {

class RateLimits {
public:
    using Clock = std::chrono::steady_clock;
    // A bucket may run burst / kAheadShare spends ahead of Redis in each process.
    static constexpr double kAheadShare = 8;
    static constexpr std::chrono::milliseconds kBatchInterval{5};

    // One kind of bucket.
    struct Limit {
        std::string name;          // e.g. "address", "token": part of each bucket's key
        double ratePerSecond = 0;  // 0: no limit
        double burst = 0;
        bool exact = false;  // never spent ahead of Redis
    };
    struct Spend {
        const Limit& limit;
        std::string key;  // the address, or the token's hash
    };
    struct Refusal {
        std::size_t index = 0;  // of the first spend refused
        int retryAfterSeconds = 1;
    };
    using Verdict = std::optional<Refusal>;  // nullopt: allowed

    // The key of a client address's buckets: an IPv6 address stands for its /64 (one subscriber's
    // network, whose addresses cost nothing to change), an IPv4-mapped one for its IPv4 address.
    static std::string addressKey(const std::string& address);

    // shared = false keeps every bucket in the process, as with no Redis at all.
    RateLimits(std::string keyPrefix, bool shared);
    RateLimits(const RateLimits&) = delete;
    RateLimits& operator=(const RateLimits&) = delete;

    // The spends made ahead of Redis go in batches through this loop's Redis pipeline, until
    // stopBatches() (on that loop's thread, before the pipeline closes).
    void batchOn(asio::io_context& loop, RedisPipeline& redis);
    void stopBatches();

    // The verdict when it needs no word from Redis (every bucket may run ahead, or nothing is
    // shared), spent as spend() would; nullopt, with nothing spent, when only Redis can decide.
    std::optional<Verdict> decideAtOnce(const std::vector<Spend>& spends, Clock::time_point now = Clock::now());
    // Spends one from each bucket in order until one has none, waiting for Redis when it must
    // (on the process's own buckets when Redis fails). On the loop of the pipeline given.
    awaitable<Verdict> spend(RedisPipeline& redis, std::vector<Spend> spends);

private:
    // A bucket of this process: the fallback while Redis is down, and the judge ahead of Redis.
    struct Bucket {
        const Limit* limit = nullptr;
        double tokens = 0;
        Clock::time_point updated;
    };
    // What this process knows of one shared bucket.
    struct Ahead {
        double rate = 0;
        double burst = 0;
        int unsent = 0;                  // spent here, not yet in a batch
        int inFlight = 0;                // in the batch that Redis has not answered yet
        Clock::time_point exactUntil{};  // low in Redis: spend exactly till then
    };

    std::string keyOf(const Spend& spend) const;
    static std::vector<std::size_t> limited(const std::vector<Spend>& spends);
    // Under mutex_: the process's own buckets.
    bool allowLocally(const std::string& key, const Limit& limit, Clock::time_point now);
    int retryLocally(const std::string& key, const Limit& limit, Clock::time_point now) const;
    void sweep(Clock::time_point now);
    Verdict spendLocally(const std::vector<Spend>& spends, const std::vector<std::size_t>& counted,
                         Clock::time_point now);
    std::optional<Verdict> spendAhead(const std::vector<Spend>& spends, const std::vector<std::size_t>& counted,
                                      Clock::time_point now);
    awaitable<Verdict> spendOnRedis(RedisPipeline& redis, const std::vector<Spend>& spends,
                                    const std::vector<std::size_t>& counted);
    void noteFailure(const std::string& why);
    void noteAnswered();
    void armBatch();  // on the batches' loop
    awaitable<void> sendBatch();

    std::string prefix_;
    bool shared_;
    std::atomic<bool> fallingBack_{false};

    std::mutex mutex_;                                 // guards everything below
    std::unordered_map<std::string, Bucket> buckets_;  // by key
    Clock::time_point lastSweep_{};
    std::unordered_map<std::string, Ahead> ahead_;  // by key
    bool batchDue_ = false;                         // spends wait for the next batch

    // The batches' loop, and what only its thread touches.
    asio::io_context* batchLoop_ = nullptr;
    RedisPipeline* batchRedis_ = nullptr;
    std::optional<asio::steady_timer> batchTimer_;
    bool batchArmed_ = false;
    bool batchesStopped_ = false;
};

}  // namespace server
