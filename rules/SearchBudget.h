#pragma once
// How much work a search may do: an effort limit (positions generated, i.e. moves played on a
// copy of a board) and an optional wall-clock limit. Effort alone keeps a search's result the
// same on every machine; a time limit makes it depend on the machine's speed.
#include <chrono>
#include <cstdint>

namespace rules {

class SearchBudget {
public:
    // effort <= 0: no effort limit; seconds <= 0: no time limit.
    SearchBudget(std::int64_t effort, double seconds)
        : effortLimit_(effort),
          timed_(seconds > 0),
          deadline_(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(seconds))) {}

    void spend(std::int64_t positions) { used_ += positions; }
    std::int64_t used() const { return used_; }
    bool limitedByEffort() const { return effortLimit_ > 0; }
    std::int64_t remaining() const { return effortLimit_ > 0 ? effortLimit_ - used_ : INT64_MAX; }
    bool outOfTime() const { return timed_ && std::chrono::steady_clock::now() >= deadline_; }
    bool limitedByTime() const { return timed_; }
    double secondsLeft() const {
        return timed_ ? std::chrono::duration<double>(deadline_ - std::chrono::steady_clock::now()).count() : 1e300;
    }
    bool exhausted() const { return (effortLimit_ > 0 && used_ >= effortLimit_) || outOfTime(); }

    // A share of this budget for one of several independent workers.
    SearchBudget share(int parts) const {
        SearchBudget part = *this;
        part.used_ = 0;
        if (effortLimit_ > 0) part.effortLimit_ = (remaining() + parts - 1) / parts;
        return part;
    }

private:
    std::int64_t effortLimit_;
    std::int64_t used_ = 0;
    bool timed_;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace rules
