#pragma once
// The rate-limit buckets of every process in Redis, so that N processes behind one balancer allow
// a client the configured rate once, not N times. While Redis cannot answer, each process falls
// back to its own buckets (RateLimiter), says so in its log once, and again when Redis is back.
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
//   bursts, for the buckets marked exact (sign-ins), and for a bucket that runs low.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/RankCache.h"
#include "server/RateLimiter.h"


namespace server {

class SharedRateLimits {
public:
    // A bucket may run burst / kAheadShare spends ahead of Redis in each process.
    static constexpr double kAheadShare = 8;
    static constexpr std::chrono::milliseconds kBatchInterval{5};

    struct Spend {
        RateLimiter& local;  // the rate, the burst and the per-process bucket
        std::string bucket;  // e.g. "address", "token"
        std::string key;     // the address, or the token's hash
        bool exact = false;  // never spent ahead of Redis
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

    // A spend decided at once, or sent to Redis with its verdict read later, so that the caller
    // can do read-only work (the session look-up) while the script runs. Destroying it unread
    // drops the connection.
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
        bool byHash_ = true;                // the script was sent as EVALSHA
        std::optional<std::optional<Refusal>> decided_;  // the verdict when spent ahead of Redis
    };

    // Spends one from each bucket in order until one has none; nullopt when all allowed it.
    std::optional<Refusal> spend(const std::vector<Spend>& spends);
    // spend() in two halves: send, then read the verdict (on the process's own buckets when
    // Redis failed either way).
    Pending send(std::vector<Spend> spends);
    std::optional<Refusal> verdict(Pending& pending);
    // The verdict when it needs no word from Redis (every bucket may run ahead, or nothing is
    // shared), spent as spend() would; nullopt, with nothing spent, when only Redis can decide.
    std::optional<std::optional<Refusal>> decideAtOnce(const std::vector<Spend>& spends);

private:
    // What this process knows of one shared bucket.
    struct Ahead {
        double rate = 0;
        double burst = 0;
        int unsent = 0;    // spent here, not yet in a batch
        int inFlight = 0;  // in the batch that Redis has not answered yet
        std::chrono::steady_clock::time_point exactUntil{};  // low in Redis: spend exactly till then
    };

    static void countLimited(Pending& pending);
    bool spendAhead(Pending& pending);
    void sendToRedis(Pending& pending);
    std::optional<Refusal> readFromRedis(Pending& pending);
    std::string redisKey(const Spend& spend) const;
    [[noreturn]] void failed(redisContext* context, const std::string& what);
    void noteFailure(const std::exception& error);
    static std::optional<Refusal> spendLocally(const std::vector<Spend>& spends);
    void sendBatches();
    void sendBatch();

    RedisPool pool_;
    std::string prefix_;
    bool shared_;
    std::atomic<bool> fallingBack_{false};

    std::mutex mutex_;  // guards ahead_, batchDue_ and stopping_
    std::condition_variable wake_;
    std::unordered_map<std::string, Ahead> ahead_;  // by Redis key
    bool batchDue_ = false;  // spends wait for the next batch
    bool stopping_ = false;
    std::thread batcher_;
};

}  // namespace server
