#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace server {

double RateLimiter::refilled(const Bucket& bucket, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    return std::min(burst_, bucket.tokens + seconds * rate_);
}

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    if (rate_ <= 0) return true;
    std::lock_guard lock(mutex_);
    sweep(now);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        bucket.tokens = refilled(bucket, now);
        bucket.updated = now;
    }
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

int RateLimiter::retryAfterSeconds(const std::string& key, Clock::time_point now) {
    if (rate_ <= 0) return 0;
    std::lock_guard lock(mutex_);
    const auto it = buckets_.find(key);
    if (it == buckets_.end()) return 0;
    const double tokens = refilled(it->second, now);
    return tokens >= 1 ? 0 : static_cast<int>(std::ceil((1 - tokens) / rate_));
}

void RateLimiter::sweep(Clock::time_point now) {
    if (now - lastSweep_ < std::chrono::seconds(10)) return;
    lastSweep_ = now;
    std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second, now) >= burst_; });
}

}  // namespace server
