/*
 * Folds a run of failures into two log lines. The first failure marks the engine down and notes
 * the time, later ones only add to the count, and the next served request reports both and clears
 * the mark.
 */
#include "server/support/OutageLog.h"

#include <cstdio>

#include "server/support/Log.h"

namespace server {

void OutageLog::failed(const std::string& why) {
    const std::lock_guard lock(mutex_);
    ++failures_;
    if (down_) return;
    down_ = true;
    since_ = std::chrono::steady_clock::now();
    failures_ = 1;
    logWarning(engine_ + " unavailable: " + why + " (requests that need it answer 503 until it is back)");
}

void OutageLog::served() {
    if (!down_.load(std::memory_order_relaxed)) return;
    const std::lock_guard lock(mutex_);
    // Another thread may have ended the outage before the lock was taken.
    if (!down_) return;
    down_ = false;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since_).count();
    char length[32];
    std::snprintf(length, sizeof length, "%.1f", seconds);
    logInfo(engine_ + " available again after " + length + " s: " + std::to_string(failures_) +
            " requests answered 503 meanwhile");
}

}  // namespace server
