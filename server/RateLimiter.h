#pragma once
// Token buckets by key (an address, or a session token's hash): each key may spend `burst`
// requests at once and regains `ratePerSecond`. Buckets that have refilled are forgotten, so the
// table stays as small as the set of keys active in the last burst/rate seconds.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double ratePerSecond, double burst) : rate_(ratePerSecond), burst_(burst) {}

    // True when the key may make a request now (and spends one); always true with a rate of 0.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());
    // Seconds until the key may make its next request (0 when it may now).
    int retryAfterSeconds(const std::string& key, Clock::time_point now = Clock::now());

    double ratePerSecond() const { return rate_; }
    double burst() const { return burst_; }

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point updated;
    };
    double refilled(const Bucket& bucket, Clock::time_point now) const;
    void sweep(Clock::time_point now);

    double rate_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastSweep_{};
};

}  // namespace server
