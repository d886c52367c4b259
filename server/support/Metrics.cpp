/*
 * Gathers request and refusal counts in memory and renders them in the Prometheus text format. The
 * recording methods fill maps keyed by route, status or reason, and prometheusText walks them. One
 * mutex covers both sides, so recording waits while a text is being rendered.
 */
#include "server/support/Metrics.h"

#include <sstream>

namespace server {

void Metrics::recordRequest(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    // The first answer with a given route and status creates its entry at zero before adding one.
    ++requests_[{route, status}];
    Histogram& histogram = latency_[route];
    // The buckets are cumulative, as Prometheus expects: with bounds of 0.1, 0.5 and 1, a request
    // of 0.3 s would count in the last two. One slower than the highest bound enters no bucket,
    // only count and sum.
    for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i)
        if (seconds <= kLatencyBuckets[i]) ++histogram.buckets[i];
    ++histogram.count;
    histogram.sum += seconds;
}

void Metrics::countRefusedLine(const std::string& reason) {
    std::lock_guard lock(mutex_);
    ++refusedLines_[reason];
}

void Metrics::countRefusedRun(const std::string& reason) {
    std::lock_guard lock(mutex_);
    ++refusedRuns_[reason];
}

std::string Metrics::prometheusText() const {
    std::ostringstream out;
    // Held until the text is complete, so a request recorded meanwhile shows in both the counters
    // and the histogram or in neither.
    std::lock_guard lock(mutex_);
    out << "# HELP lumen_requests_total Requests answered, by route and status.\n"
        << "# TYPE lumen_requests_total counter\n";
    for (const auto& [key, count] : requests_)
        out << "lumen_requests_total{route=\"" << key.first << "\",code=\"" << key.second << "\"} " << count << "\n";
    out << "# HELP lumen_request_errors_total Requests answered with a 5xx status, by route.\n"
        << "# TYPE lumen_request_errors_total counter\n";
    // Derived from requests_ at each rendering, not stored: 3 answers with 500 and 2 with 503 on
    // one route give 5. A route without such answers gets no line.
    std::map<std::string, std::uint64_t> errors;
    for (const auto& [key, count] : requests_)
        if (key.second >= 500) errors[key.first] += count;
    for (const auto& [route, count] : errors)
        out << "lumen_request_errors_total{route=\"" << route << "\"} " << count << "\n";
    out << "# HELP lumen_request_duration_seconds Time from the request read to the answer, by route.\n"
        << "# TYPE lumen_request_duration_seconds histogram\n";
    for (const auto& [route, histogram] : latency_) {
        // Written as stored, since recordRequest has already made the buckets cumulative; adding
        // them up here would count requests twice.
        for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i)
            out << "lumen_request_duration_seconds_bucket{route=\"" << route << "\",le=\"" << kLatencyBuckets[i]
                << "\"} " << histogram.buckets[i] << "\n";
        // No duration exceeds +Inf, so this bucket equals the count and takes in the requests
        // above the highest bound.
        out << "lumen_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << histogram.count
            << "\n"
            << "lumen_request_duration_seconds_sum{route=\"" << route << "\"} " << histogram.sum << "\n"
            << "lumen_request_duration_seconds_count{route=\"" << route << "\"} " << histogram.count << "\n";
    }
    // These totals carry no label and appear even at zero, whereas a labelled counter has no line
    // until something is counted under that label.
    out << "# HELP lumen_redis_fallbacks_total Leaderboard answers taken from PostgreSQL because Redis failed.\n"
        << "# TYPE lumen_redis_fallbacks_total counter\n"
        << "lumen_redis_fallbacks_total " << redisFallbacks_.load() << "\n"
        << "# HELP lumen_board_rebuilds_total Leaderboard sets refilled in Redis from PostgreSQL.\n"
        << "# TYPE lumen_board_rebuilds_total counter\n"
        << "lumen_board_rebuilds_total " << boardRebuilds_.load() << "\n"
        << "# HELP lumen_rate_limited_total Requests refused with 429.\n"
        << "# TYPE lumen_rate_limited_total counter\n"
        << "lumen_rate_limited_total " << rateLimited_.load() << "\n"
        << "# HELP lumen_passwords_busy_total Sign-ins refused with 503 because the password checks were busy.\n"
        << "# TYPE lumen_passwords_busy_total counter\n"
        << "lumen_passwords_busy_total " << passwordsBusy_.load() << "\n"
        << "# HELP lumen_refused_lines_total Stage results refused with 422: the line of play does not prove the claim.\n"
        << "# TYPE lumen_refused_lines_total counter\n";
    for (const auto& [reason, count] : refusedLines_)
        out << "lumen_refused_lines_total{reason=\"" << reason << "\"} " << count << "\n";
    out << "# HELP lumen_refused_runs_total Endless runs refused with 422: the moves do not prove the claim, or the"
           " run token is unknown, used or expired.\n"
        << "# TYPE lumen_refused_runs_total counter\n";
    // Kept in a map apart from refusedLines_, so a reason that occurs in both is counted
    // separately for runs and stage results.
    for (const auto& [reason, count] : refusedRuns_)
        out << "lumen_refused_runs_total{reason=\"" << reason << "\"} " << count << "\n";
    return out.str();
}

}  // namespace server
