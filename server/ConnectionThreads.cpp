#include "server/ConnectionThreads.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "server/Log.h"

namespace server {

ConnectionThreads::ConnectionThreads(std::size_t kept, std::size_t most)
    : kept_(std::max<std::size_t>(kept, 1)), most_(std::max(most, std::max<std::size_t>(kept, 1))) {}

ConnectionThreads::~ConnectionThreads() { shutdown(); }

void ConnectionThreads::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        joinFinished();
        jobs_.push_back(std::move(job));
        if (idle_ < jobs_.size() && threads_.size() < most_) startThread();
    }
    jobReady_.notify_one();
}

void ConnectionThreads::startThread() {
    // The thread takes its own place in the list: it moves itself out when it ends.
    const Threads::iterator self = threads_.emplace(threads_.end());
    try {
        *self = std::thread([this, self] { work(self); });
    } catch (const std::system_error& e) {
        // Out of threads for now: the connection waits for a running one, or the next start.
        threads_.erase(self);
        logWarning(std::string("cannot start a thread for a connection: ") + e.what());
    }
}

void ConnectionThreads::work(Threads::iterator self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        if (stopping_) break;
        ++idle_;
        const bool woken =
            jobReady_.wait_for(lock, kIdleEnd, [this] { return !jobs_.empty() || stopping_; });
        --idle_;
        if (!woken && threads_.size() > kept_) break;
    }
    ended_.push_back(std::move(*self));
    threads_.erase(self);
    threadEnded_.notify_all();
}

void ConnectionThreads::joinFinished() {
    for (std::thread& thread : ended_) thread.join();  // each has left work(): the join is short
    ended_.clear();
}

void ConnectionThreads::shutdown() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    jobReady_.notify_all();
    threadEnded_.wait(lock, [this] { return threads_.empty(); });
    joinFinished();
}

}  // namespace server
