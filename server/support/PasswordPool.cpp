/*
 * Bounds how many hashes wait for a thread and for how long. admit() takes a place in the queue
 * before the work goes to the pool; started(), on the pool's thread, gives it back and then
 * refuses work that waited past the deadline.
 */
#include "server/support/PasswordPool.h"

#include <algorithm>

namespace server {

PasswordPool::PasswordPool(const PasswordPoolSettings& settings)
    : settings_(settings), pool_(std::max<std::size_t>(1, settings.threads)) {}

PasswordPool::~PasswordPool() { join(); }

void PasswordPool::join() { pool_.join(); }

int PasswordPool::retryAfterSeconds() const {
    // Long enough for the queue to have moved on: the deadline, in whole seconds, at least one.
    const auto deadline = std::chrono::duration_cast<std::chrono::seconds>(settings_.queueDeadline).count();
    // 1000 ms gives 2; 200 ms, cut to 0 whole seconds, gives 1.
    return static_cast<int>(std::max<long long>(1, deadline + 1));
}

void PasswordPool::admit() {
    std::size_t now = waiting_.load();
    do {
        // A failed exchange reloads now, so the limit is checked again.
        if (now >= settings_.queueLimit) throw PasswordsBusy(retryAfterSeconds());
    } while (!waiting_.compare_exchange_weak(now, now + 1));
}

void PasswordPool::started(std::chrono::steady_clock::time_point queued) {
    --waiting_;
    if (std::chrono::steady_clock::now() - queued > settings_.queueDeadline) throw PasswordsBusy(retryAfterSeconds());
}

}  // namespace server
