/*
 * Holds back repeated password guesses on one subject by a wait that doubles with each attempt. An
 * attempt is decided by a script in Redis, which reads and raises the count in one atomic step;
 * when Redis is unavailable or the script fails, the same rule runs on a map in this process under
 * a mutex. A success clears both counts.
 */
#include "server/domain/GuessLimits.h"

#include <hiredis.h>

#include <algorithm>
#include <cmath>

#include "server/support/Log.h"

namespace server {

namespace {

// KEYS[1]: the subject's count; ARGV: free attempts, first wait (ms), longest wait (ms), keep (ms).
// Answers the milliseconds to wait, or 0 with the attempt counted.
const RedisScript kAttemptScript(R"lua(
local clock = redis.call('TIME')
local now = tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)
local count = redis.call('HMGET', KEYS[1], 'n', 't')
local attempts = tonumber(count[1]) or 0
local last = tonumber(count[2]) or 0
local free = tonumber(ARGV[1])
if attempts >= free then
  local wait = math.min(tonumber(ARGV[2]) * 2 ^ (attempts - free), tonumber(ARGV[3]))
  local left = last + wait - now
  if left > 0 then return math.ceil(left) end
end
redis.call('HSET', KEYS[1], 'n', attempts + 1, 't', now)
redis.call('PEXPIRE', KEYS[1], ARGV[4])
return 0
)lua");

// Rounds up and never answers 0, which would mean the attempt was let through: 1 ms gives 1 s,
// 1001 ms gives 2 s.
int wholeSeconds(std::chrono::milliseconds wait) {
    return static_cast<int>(std::max<long long>(1, (wait.count() + 999) / 1000));
}

}  // namespace

GuessLimits::GuessLimits(std::string keyPrefix, GuessLimitSettings settings)
    : prefix_(std::move(keyPrefix) + "guesses:"), settings_(settings) {}

// The same rule as the script's, so the two must change together. With 5 free attempts and a first
// wait of 1000 ms, 5 attempts give 1 s, 6 give 2 s and 7 give 4 s, less the time already passed.
// The exponent stops at 40 and the ceiling is applied while still a double, before the conversion
// to an integer.
GuessLimits::Clock::duration GuessLimits::waitAfter(std::int64_t attempts, Clock::duration since) const {
    if (attempts < settings_.freeAttempts) return Clock::duration::zero();
    const double doubled =
        static_cast<double>(settings_.firstWait.count()) *
        std::pow(2.0, static_cast<double>(std::min<std::int64_t>(attempts - settings_.freeAttempts, 40)));
    const auto wait = std::chrono::milliseconds(
        static_cast<long long>(std::min(doubled, static_cast<double>(settings_.longestWait.count()))));
    return std::max<Clock::duration>(Clock::duration::zero(), wait - since);
}

int GuessLimits::attemptLocally(const std::string& subject) {
    const std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    // Only forgotten entries are swept, so the map can stay above this size while many subjects
    // are recent.
    if (local_.size() > 100000)
        std::erase_if(local_, [&](const auto& entry) { return now - entry.second.last > settings_.forgetAfter; });
    Count& count = local_[subject];
    if (now - count.last > settings_.forgetAfter) count.attempts = 0;
    const Clock::duration left = waitAfter(count.attempts, now - count.last);
    // A refused attempt changes neither the count nor its time, so trying early does not lengthen
    // the wait.
    if (left > Clock::duration::zero()) return wholeSeconds(std::chrono::ceil<std::chrono::milliseconds>(left));
    ++count.attempts;
    count.last = now;
    return 0;
}

awaitable<int> GuessLimits::attempt(RedisPipeline& redis, const std::string& subject) {
    if (settings_.freeAttempts <= 0) co_return 0;
    // The subject's key, then the script's arguments in the order it reads them, all times in
    // milliseconds.
    const std::vector<std::string> keysAndArgs = {
        prefix_ + subject, std::to_string(settings_.freeAttempts), std::to_string(settings_.firstWait.count()),
        std::to_string(settings_.longestWait.count()),
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(settings_.forgetAfter).count())};
    try {
        const RedisReplyPtr reply = co_await redis.script(kAttemptScript, keysAndArgs, 1);
        if (reply->type == REDIS_REPLY_INTEGER)
            co_return reply->integer > 0 ? wholeSeconds(std::chrono::milliseconds(reply->integer)) : 0;
        logWarning("the guess limit's script failed; counting in this process");
    } catch (const RedisUnavailable&) {
        // Counted here until Redis answers again.
    }
    // Reached both when Redis is unavailable and when the script answers something other than an
    // integer.
    co_return attemptLocally(subject);
}

awaitable<void> GuessLimits::succeeded(RedisPipeline& redis, const std::string& subject) {
    if (settings_.freeAttempts <= 0) co_return;
    {
        // The lock's scope ends before the co_await below, so the mutex is not held while the
        // coroutine is suspended. The local count goes even when Redis is up, since an earlier
        // outage may have left one.
        const std::lock_guard lock(mutex_);
        local_.erase(subject);
    }
    try {
        std::vector<std::vector<std::string>> commands = {{"DEL", prefix_ + subject}};
        co_await redis.exchange(std::move(commands));
    } catch (const RedisUnavailable&) {
        // The count expires on its own.
    }
}

}  // namespace server
