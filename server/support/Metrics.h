#pragma once
// The server's counters and latency histogram, written in the Prometheus text format by /metrics.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace server {

class Metrics {
public:
    static constexpr std::array<double, 12> kLatencyBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                               0.1,   0.25,   0.5,   1.0,  2.5,   5.0};

    // One answered request: its route label (the pattern, not the path), status and duration.
    void recordRequest(const std::string& route, int status, double seconds);
    void countRedisFallback() { redisFallbacks_.fetch_add(1); }
    void countBoardRebuild() { boardRebuilds_.fetch_add(1); }
    void countRateLimited() { rateLimited_.fetch_add(1); }
    void countPasswordsBusy() { passwordsBusy_.fetch_add(1); }
    // A stage result whose line of play does not prove its claim, by why (a fixed label).
    void countRefusedLine(const std::string& reason);
    // An endless run whose moves do not prove its claim or whose token is not usable, by why.
    void countRefusedRun(const std::string& reason);

    std::uint64_t redisFallbacks() const { return redisFallbacks_.load(); }
    std::string prometheusText() const;

private:
    struct Histogram {
        std::array<std::uint64_t, kLatencyBuckets.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;  // (route, status)
    std::map<std::string, Histogram> latency_;                       // by route
    std::atomic<std::uint64_t> redisFallbacks_{0};
    std::atomic<std::uint64_t> boardRebuilds_{0};
    std::atomic<std::uint64_t> rateLimited_{0};
    std::atomic<std::uint64_t> passwordsBusy_{0};
    std::map<std::string, std::uint64_t> refusedLines_;  // by reason
    std::map<std::string, std::uint64_t> refusedRuns_;   // by reason
};

}  // namespace server
