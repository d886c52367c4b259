/*
 * Spends tokens from one or more buckets per request, and says whether that is allowed or which
 * spend was refused and when to retry. In shared mode spendAhead first tries the process's own
 * buckets and leaves the amounts for sendBatch to report to Redis. A bucket that is exact, too far
 * ahead or low in Redis is decided there by spendOnRedis. If Redis fails, the process's buckets
 * decide alone. The buckets and the ahead_ records are used under mutex_, which is not held across
 * a co_await.
 */
#include "server/transport/RateLimits.h"

#include <arpa/inet.h>
#include <hiredis.h>
#include <netinet/in.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "server/support/Log.h"

namespace server {

namespace {

// KEYS: the buckets; ARGV: rate and burst of each. A bucket is a hash of its tokens and the time
// they were counted, and expires once it would be full again. Spends one from each bucket in
// order, and stops at the first without a whole token: {its index, seconds until it has one}.
const RedisScript kSpendScript(R"lua(
local clock = redis.call('TIME')
local now = tonumber(clock[1]) + tonumber(clock[2]) / 1000000
for i, key in ipairs(KEYS) do
  local rate = tonumber(ARGV[2 * i - 1])
  local burst = tonumber(ARGV[2 * i])
  local held = redis.call('HMGET', key, 'tokens', 'at')
  local tokens = tonumber(held[1]) or burst
  local at = tonumber(held[2]) or now
  tokens = math.min(burst, tokens + math.max(0, now - at) * rate)
  if tokens < 1 then return {i, math.ceil((1 - tokens) / rate)} end
  redis.call('HSET', key, 'tokens', tostring(tokens - 1), 'at', tostring(now))
  redis.call('EXPIRE', key, math.ceil(burst / rate) + 1)
end
return {0, 0}
)lua");

// KEYS: the buckets; ARGV: rate, burst and the spends already allowed, for each. Takes the spends
// whatever the level (a bucket may go into debt, which expires only once repaid) and answers
// each bucket's level after them, rounded down.
const RedisScript kBatchScript(R"lua(
local clock = redis.call('TIME')
local now = tonumber(clock[1]) + tonumber(clock[2]) / 1000000
local levels = {}
for i, key in ipairs(KEYS) do
  local rate = tonumber(ARGV[3 * i - 2])
  local burst = tonumber(ARGV[3 * i - 1])
  local spent = tonumber(ARGV[3 * i])
  local held = redis.call('HMGET', key, 'tokens', 'at')
  local tokens = tonumber(held[1]) or burst
  local at = tonumber(held[2]) or now
  tokens = math.min(burst, tokens + math.max(0, now - at) * rate) - spent
  redis.call('HSET', key, 'tokens', tostring(tokens), 'at', tostring(now))
  redis.call('EXPIRE', key, math.ceil((burst - tokens) / rate) + 1)
  levels[i] = math.floor(tokens)
end
return levels
)lua");

constexpr auto kSweepInterval = std::chrono::seconds(10);

// Nine significant digits, as text the scripts read back with tonumber: 1.0 / 60 becomes
// "0.0166666667".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// How many spends of a bucket a process may run ahead of Redis (0: none).
int aheadShare(const RateLimits::Limit& limit) {
    if (limit.exact) return 0;
    // A burst smaller than kAheadShare gives 0, which sends each of its spends to Redis. The cap
    // keeps the cast to int in range.
    return static_cast<int>(std::min(1e6, std::floor(limit.burst / RateLimits::kAheadShare)));
}

// With burst 10 and rate 2, a bucket at 7 holds 9 after one second and 10, not 13, after three.
double refilled(double tokens, RateLimits::Clock::duration since, const RateLimits::Limit& limit) {
    return std::min(limit.burst, tokens + std::chrono::duration<double>(since).count() * limit.ratePerSecond);
}

// "?" stands for a reply that is no error but has the wrong shape.
std::string replyError(const redisReply* reply) {
    return reply != nullptr && reply->type == REDIS_REPLY_ERROR ? std::string(reply->str, reply->len) : "?";
}

}  // namespace

std::string RateLimits::addressKey(const std::string& address) {
    in6_addr bytes{};
    // An IPv4 address does not parse as IPv6 and is its own key, as is any other text that does
    // not parse.
    if (inet_pton(AF_INET6, address.c_str(), &bytes) != 1) return address;
    // An IPv4 client seen through an IPv6 socket gets the same key as one seen directly.
    if (IN6_IS_ADDR_V4MAPPED(&bytes)) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &bytes.s6_addr[12], text, sizeof text);
        return text;
    }
    // Clears the last eight bytes, so addresses that share their first 64 bits share one key.
    std::fill(std::begin(bytes.s6_addr) + 8, std::end(bytes.s6_addr), 0);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &bytes, text, sizeof text);
    return std::string(text) + "/64";
}

RateLimits::RateLimits(std::string keyPrefix, bool shared) : prefix_(std::move(keyPrefix)), shared_(shared) {}

// Both arguments are kept by pointer and have to outlive the batches. Until this is called, spends
// ahead are counted but not sent.
void RateLimits::batchOn(asio::io_context& loop, RedisPipeline& redis) {
    batchLoop_ = &loop;
    batchRedis_ = &redis;
    batchTimer_.emplace(loop);
}

void RateLimits::stopBatches() {
    // The flag comes before the cancel, so that neither a timer that has already fired nor a later
    // armBatch starts another batch.
    batchesStopped_ = true;
    if (batchTimer_) batchTimer_->cancel();
}

std::string RateLimits::keyOf(const Spend& spend) const {
    // The key names no secret: a token is given as its hash.
    return prefix_ + "rate:" + spend.limit.name + ":" + spend.key;
}

// A rate of 0 or less means no limit. The indexes into the original list are kept, so a refusal
// can name the caller's own spend, and later divisions by the rate never meet a zero.
std::vector<std::size_t> RateLimits::limited(const std::vector<Spend>& spends) {
    std::vector<std::size_t> counted;
    for (std::size_t i = 0; i < spends.size(); ++i)
        if (spends[i].limit.ratePerSecond > 0) counted.push_back(i);
    return counted;
}

// The caller holds mutex_. A new bucket starts full: with burst 3, three spends at once pass and
// the fourth is refused. The bucket keeps the limit's address for sweep, so the limit has to
// outlive it.
bool RateLimits::allowLocally(const std::string& key, const Limit& limit, Clock::time_point now) {
    sweep(now);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{&limit, limit.burst, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        bucket.tokens = refilled(bucket.tokens, now - bucket.updated, limit);
        bucket.updated = now;
    }
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

int RateLimits::retryLocally(const std::string& key, const Limit& limit, Clock::time_point now) const {
    const auto it = buckets_.find(key);
    if (it == buckets_.end()) return 1;
    const double tokens = refilled(it->second.tokens, now - it->second.updated, limit);
    // Whole seconds, rounded up and at least 1: at rate 0.5 with 0.25 tokens, 0.75 / 0.5 = 1.5
    // gives 2.
    return std::max(1, tokens >= 1 ? 0 : static_cast<int>(std::ceil((1 - tokens) / limit.ratePerSecond)));
}

void RateLimits::sweep(Clock::time_point now) {
    if (now - lastSweep_ < kSweepInterval) return;
    lastSweep_ = now;
    // A bucket that has refilled is no different from a new one, so dropping it changes no
    // decision and keeps the map small.
    std::erase_if(buckets_, [&](const auto& entry) {
        const Bucket& bucket = entry.second;
        return refilled(bucket.tokens, now - bucket.updated, *bucket.limit) >= bucket.limit->burst;
    });
}

RateLimits::Verdict RateLimits::spendLocally(const std::vector<Spend>& spends, const std::vector<std::size_t>& counted,
                                             Clock::time_point now) {
    // Stops at the first refusal, as the script on Redis does; the buckets before it keep their
    // spend.
    for (const std::size_t i : counted) {
        const std::string key = keyOf(spends[i]);
        if (!allowLocally(key, spends[i].limit, now)) return Refusal{i, retryLocally(key, spends[i].limit, now)};
    }
    return std::nullopt;
}

// Two levels of optional: an outer nullopt means that Redis has to be asked, while a verdict that
// is itself empty means allowed.
std::optional<RateLimits::Verdict> RateLimits::decideAtOnce(const std::vector<Spend>& spends, Clock::time_point now) {
    const std::vector<std::size_t> counted = limited(spends);
    if (counted.empty()) return Verdict();
    if (shared_) return spendAhead(spends, counted, now);
    std::lock_guard lock(mutex_);
    return spendLocally(spends, counted, now);
}

// The spends are taken by value, because the coroutine may suspend and outlast the caller's list.
awaitable<RateLimits::Verdict> RateLimits::spend(RedisPipeline& redis, std::vector<Spend> spends) {
    if (const auto decided = decideAtOnce(spends)) co_return *decided;
    const std::vector<std::size_t> counted = limited(spends);
    std::string failure;
    try {
        const Verdict verdict = co_await spendOnRedis(redis, spends, counted);
        noteAnswered();
        co_return verdict;
    } catch (const RedisUnavailable& e) {
        failure = e.what();
    }
    // Only RedisUnavailable leads here; any other exception goes on to the caller.
    noteFailure(failure);
    std::lock_guard lock(mutex_);
    co_return spendLocally(spends, counted, Clock::now());
}

void RateLimits::noteFailure(const std::string& why) {
    // exchange makes the change of state log once, not once per request of an outage.
    if (!fallingBack_.exchange(true)) logWarning("rate limits are per process while Redis is down: " + why);
}

void RateLimits::noteAnswered() {
    if (fallingBack_.exchange(false)) logInfo("rate limits are shared in Redis again");
}

// Decides on the process's own buckets when every bucket may run one more spend ahead of Redis;
// nullopt (nothing spent) when one may not.
std::optional<RateLimits::Verdict> RateLimits::spendAhead(const std::vector<Spend>& spends,
                                                          const std::vector<std::size_t>& counted,
                                                          Clock::time_point now) {
    std::vector<std::string> keys;
    bool wakeBatcher = false;
    Verdict verdict;
    {
        std::lock_guard lock(mutex_);
        // First pass: checks every bucket before any is touched. Were a nullopt returned after a
        // spend, Redis would then decide on the same request and the spend would count twice.
        for (const std::size_t i : counted) {
            const int share = aheadShare(spends[i].limit);
            if (share < 1) return std::nullopt;
            keys.push_back(keyOf(spends[i]));
            const auto known = ahead_.find(keys.back());
            if (known == ahead_.end()) continue;
            // Spends count against the share until Redis has answered for them. With a share of 5,
            // 3 unsent and 2 in flight send the next one to Redis.
            if (now < known->second.exactUntil || known->second.unsent + known->second.inFlight >= share)
                return std::nullopt;
        }
        for (std::size_t n = 0; n < counted.size(); ++n) {
            const Limit& limit = spends[counted[n]].limit;
            // A refusal by the process's own bucket is final; Redis is not asked.
            if (!allowLocally(keys[n], limit, now)) {
                verdict = Refusal{counted[n], retryLocally(keys[n], limit, now)};
                break;
            }
            Ahead& ahead = ahead_[keys[n]];
            // Copied, since the batch is sent after the caller's spends may be gone.
            ahead.rate = limit.ratePerSecond;
            ahead.burst = limit.burst;
            ++ahead.unsent;
            // Only the first spend since the last batch finds batchDue_ false, so one wake-up
            // serves all that follow until sendBatch clears it.
            wakeBatcher = wakeBatcher || !std::exchange(batchDue_, true);
        }
    }
    // Posted because the timer belongs to the batch loop's thread, while spends may come from
    // others.
    if (wakeBatcher && batchLoop_ != nullptr) asio::post(*batchLoop_, [this] { armBatch(); });
    return verdict;
}

// A few milliseconds after the first spend that waits for it: one script run for all of them.
void RateLimits::armBatch() {
    if (batchArmed_ || batchesStopped_) return;
    batchArmed_ = true;
    batchTimer_->expires_after(kBatchInterval);
    batchTimer_->async_wait([this](const boost::system::error_code& error) {
        batchArmed_ = false;
        if (!error && !batchesStopped_) asio::co_spawn(*batchLoop_, sendBatch(), asio::detached);
    });
}

awaitable<void> RateLimits::sendBatch() {
    std::vector<std::string> keys;
    std::vector<std::string> args;
    std::vector<int> counts;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the same lock that collects the spends, so one that arrives later is sure
        // to wake a new batch.
        batchDue_ = false;
        const auto now = Clock::now();
        for (auto entry = ahead_.begin(); entry != ahead_.end();) {
            Ahead& ahead = entry->second;
            if (ahead.unsent > 0) {
                keys.push_back(entry->first);
                args.push_back(number(ahead.rate));
                args.push_back(number(ahead.burst));
                args.push_back(std::to_string(ahead.unsent));
                counts.push_back(ahead.unsent);
                // Moved, not dropped, so the spends still count against the share while the script
                // runs.
                ahead.inFlight += std::exchange(ahead.unsent, 0);
            }
            // An entry goes only when it has nothing outstanding and no exact period left. Those
            // in this batch have spends in flight and stay.
            const bool forgotten = ahead.inFlight == 0 && ahead.unsent == 0 && now >= ahead.exactUntil;
            entry = forgotten ? ahead_.erase(entry) : std::next(entry);
        }
    }
    if (keys.empty()) co_return;
    // The script call takes the keys first and then the arguments, and the key count tells them
    // apart. The keys are copied because they are needed again after the reply.
    std::vector<std::string> keysAndArgs = keys;
    keysAndArgs.insert(keysAndArgs.end(), args.begin(), args.end());
    std::vector<long long> levels;
    std::string failure;
    try {
        const RedisReplyPtr reply = co_await batchRedis_->script(kBatchScript, std::move(keysAndArgs), keys.size());
        if (reply->type != REDIS_REPLY_ARRAY || reply->elements != keys.size())
            throw RedisUnavailable("Redis answered the rate-limit batch with " + replyError(reply.get()));
        // A level that is no integer counts as 0, which leads to exact spending below rather than
        // more running ahead.
        for (std::size_t i = 0; i < reply->elements; ++i)
            levels.push_back(reply->element[i]->type == REDIS_REPLY_INTEGER ? reply->element[i]->integer : 0);
        noteAnswered();
    } catch (const RedisUnavailable& e) {
        failure = e.what();
    }
    // The process's own buckets have counted these spends; at shutdown the pipeline just closed.
    if (!failure.empty() && !batchesStopped_) noteFailure(failure);
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Ahead& ahead = ahead_[keys[i]];
        // Taken back after a failure too: the spends are not sent again, and left in place they
        // would hold the share for good.
        ahead.inFlight -= counts[i];
        // After a failure there are no levels, and exactUntil stays as it was.
        if (i >= levels.size()) continue;
        // Low in Redis: spend exactly until the bucket has refilled to a share again.
        const double share = std::floor(ahead.burst / kAheadShare);
        // With a share of 5, a level of -3 and a rate of 2, spending is exact for (5 + 3) / 2 = 4
        // seconds.
        if (static_cast<double>(levels[i]) < share && ahead.rate > 0)
            ahead.exactUntil = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                         (share - static_cast<double>(levels[i])) / ahead.rate));
    }
}

awaitable<RateLimits::Verdict> RateLimits::spendOnRedis(RedisPipeline& redis, const std::vector<Spend>& spends,
                                                        const std::vector<std::size_t>& counted) {
    std::vector<std::string> keysAndArgs;
    // Two loops, because all keys have to come before the first argument.
    for (const std::size_t i : counted) keysAndArgs.push_back(keyOf(spends[i]));
    for (const std::size_t i : counted) {
        keysAndArgs.push_back(number(spends[i].limit.ratePerSecond));
        keysAndArgs.push_back(number(spends[i].limit.burst));
    }
    const RedisReplyPtr reply = co_await redis.script(kSpendScript, std::move(keysAndArgs), counted.size());
    const bool wellFormed = reply->type == REDIS_REPLY_ARRAY && reply->elements == 2 &&
                            reply->element[0]->type == REDIS_REPLY_INTEGER &&
                            reply->element[1]->type == REDIS_REPLY_INTEGER;
    if (!wellFormed) throw RedisUnavailable("Redis answered the rate-limit script with " + replyError(reply.get()));
    const long long refused = reply->element[0]->integer;
    if (refused < 1 || static_cast<std::size_t>(refused) > counted.size()) co_return std::nullopt;
    // The script counts from 1 within the counted spends, and counted maps that back to the
    // caller's list: with counted {0, 2}, a reply of {2, 7} refuses spend 2 for 7 seconds.
    co_return Refusal{counted[static_cast<std::size_t>(refused - 1)],
                      static_cast<int>(std::max(1LL, reply->element[1]->integer))};
}

}  // namespace server
