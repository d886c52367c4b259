#pragma once
// The log of one engine's outages (PostgreSQL): a line when the first request fails for want of
// it, and one when a request is served by it again, with how long it was gone and how many
// requests failed meanwhile, so that an outage under load is two lines, not one per request.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace server {

class OutageLog {
public:
    explicit OutageLog(std::string engine) : engine_(std::move(engine)) {}

    // A request failed for want of the engine; the first of an outage logs why.
    void failed(const std::string& why);
    // A request was served by the engine; the first after an outage logs its end.
    void served();

private:
    std::string engine_;
    std::mutex mutex_;
    std::atomic<bool> down_{false};  // read without the lock on every served request
    std::chrono::steady_clock::time_point since_;
    std::uint64_t failures_ = 0;
};

}  // namespace server
