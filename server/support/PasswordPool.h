#pragma once
// Password hashing on threads of its own, so a flood of sign-ins costs those threads and no more:
// the event loops and the blocking threads that open connections keep their CPU. A hash waits
// for a thread at most the queue deadline, and no more than the queue limit wait at once; past
// either, the caller gets PasswordsBusy (the route answers 503 with Retry-After) at once, rather
// than a sign-in answered long after its client gave up.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>

#include "server/support/AsioSupport.h"

namespace server {

struct PasswordsBusy : std::runtime_error {
    explicit PasswordsBusy(int retryAfter)
        : std::runtime_error("the password checks are busy"), retryAfterSeconds(retryAfter) {}
    int retryAfterSeconds;
};

struct PasswordPoolSettings {
    std::size_t threads = 2;
    std::size_t queueLimit = 64;  // hashes waiting for a thread, beyond those being hashed
    std::chrono::milliseconds queueDeadline{1000};
};

class PasswordPool {
public:
    explicit PasswordPool(const PasswordPoolSettings& settings);
    ~PasswordPool();
    PasswordPool(const PasswordPool&) = delete;
    PasswordPool& operator=(const PasswordPool&) = delete;

    // Runs work (a hash or a verification) on one of the pool's threads and resumes the caller on
    // its own executor with the result; throws PasswordsBusy when the work cannot start in time.
    template <typename Work>
    auto run(Work work) -> awaitable<decltype(work())> {
        using Result = decltype(work());
        admit();
        const auto queued = std::chrono::steady_clock::now();
        auto timed = [this, queued, &work]() -> Result {
            started(queued);
            return work();
        };
        Result result = co_await offload(pool_, timed);
        co_return result;
    }

    void join();
    std::size_t waiting() const { return waiting_.load(); }

private:
    void admit();                                                // throws PasswordsBusy when the queue is full
    void started(std::chrono::steady_clock::time_point queued);  // throws PasswordsBusy past the deadline
    int retryAfterSeconds() const;

    PasswordPoolSettings settings_;
    asio::thread_pool pool_;
    std::atomic<std::size_t> waiting_{0};
};

}  // namespace server
