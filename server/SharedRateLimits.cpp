#include "server/SharedRateLimits.h"

#include <hiredis.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "server/Log.h"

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

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// How many spends of a bucket a process may run ahead of Redis (0: none).
int aheadShare(const SharedRateLimits::Spend& spend) {
    if (spend.exact) return 0;
    return static_cast<int>(std::min(1e6, std::floor(spend.local.burst() / SharedRateLimits::kAheadShare)));
}

bool appendCommand(redisContext* context, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    return redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()) == REDIS_OK;
}

}  // namespace

SharedRateLimits::SharedRateLimits(RedisEndpoint endpoint, std::string keyPrefix, bool shared)
    : pool_(std::move(endpoint)), prefix_(std::move(keyPrefix)), shared_(shared) {
    if (shared_) batcher_ = std::thread([this] { sendBatches(); });
}

SharedRateLimits::~SharedRateLimits() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (batcher_.joinable()) batcher_.join();
}

SharedRateLimits::Pending::Pending(Pending&& other) noexcept
    : owner_(other.owner_),
      spends_(std::move(other.spends_)),
      counted_(std::move(other.counted_)),
      context_(std::exchange(other.context_, nullptr)),
      byHash_(other.byHash_),
      decided_(std::move(other.decided_)) {}

SharedRateLimits::Pending::~Pending() {
    if (context_ != nullptr) redisFree(context_);  // a reply still in flight: the connection is not reusable
}

void SharedRateLimits::countLimited(Pending& pending) {
    for (std::size_t i = 0; i < pending.spends_.size(); ++i)
        if (pending.spends_[i].local.ratePerSecond() > 0) pending.counted_.push_back(i);
}

std::optional<SharedRateLimits::Refusal> SharedRateLimits::spend(const std::vector<Spend>& spends) {
    Pending pending = send(spends);
    return verdict(pending);
}

SharedRateLimits::Pending SharedRateLimits::send(std::vector<Spend> spends) {
    Pending pending(*this, std::move(spends));
    countLimited(pending);
    if (shared_ && !pending.counted_.empty() && !spendAhead(pending)) {
        try {
            sendToRedis(pending);
        } catch (const RedisUnavailable& e) {
            noteFailure(e);
        }
    }
    return pending;
}

std::optional<std::optional<SharedRateLimits::Refusal>> SharedRateLimits::decideAtOnce(
    const std::vector<Spend>& spends) {
    Pending pending(*this, spends);
    countLimited(pending);
    if (pending.counted_.empty()) return std::optional<Refusal>();
    if (!shared_) return spendLocally(pending.spends_);
    if (spendAhead(pending)) return *pending.decided_;
    return std::nullopt;
}

std::optional<SharedRateLimits::Refusal> SharedRateLimits::verdict(Pending& pending) {
    if (pending.decided_) return *pending.decided_;
    if (pending.counted_.empty()) return std::nullopt;
    if (pending.context_ != nullptr) {
        try {
            auto refusal = readFromRedis(pending);
            if (fallingBack_.exchange(false)) logInfo("rate limits are shared in Redis again");
            return refusal;
        } catch (const RedisUnavailable& e) {
            noteFailure(e);
        }
    }
    return spendLocally(pending.spends_);
}

void SharedRateLimits::noteFailure(const std::exception& error) {
    if (!fallingBack_.exchange(true))
        logWarning(std::string("rate limits are per process while Redis is down: ") + error.what());
}

std::optional<SharedRateLimits::Refusal> SharedRateLimits::spendLocally(const std::vector<Spend>& spends) {
    for (std::size_t i = 0; i < spends.size(); ++i)
        if (!spends[i].local.allow(spends[i].key))
            return Refusal{i, std::max(1, spends[i].local.retryAfterSeconds(spends[i].key))};
    return std::nullopt;
}

std::string SharedRateLimits::redisKey(const Spend& spend) const {
    // The key names no secret: a token is given as its hash.
    return prefix_ + "rate:" + spend.bucket + ":" + spend.key;
}

// Decides on the process's own buckets when every bucket may run one more spend ahead of Redis;
// false (nothing spent) when one may not.
bool SharedRateLimits::spendAhead(Pending& pending) {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::string> keys;
    bool wakeBatcher = false;
    {
        std::lock_guard lock(mutex_);
        for (const std::size_t i : pending.counted_) {
            const Spend& spend = pending.spends_[i];
            const int share = aheadShare(spend);
            if (share < 1) return false;
            keys.push_back(redisKey(spend));
            const auto known = ahead_.find(keys.back());
            if (known == ahead_.end()) continue;
            if (now < known->second.exactUntil || known->second.unsent + known->second.inFlight >= share) return false;
        }
        std::optional<Refusal> refusal;
        for (std::size_t n = 0; n < pending.counted_.size(); ++n) {
            const Spend& spend = pending.spends_[pending.counted_[n]];
            if (!spend.local.allow(spend.key, now)) {
                refusal = Refusal{pending.counted_[n], std::max(1, spend.local.retryAfterSeconds(spend.key, now))};
                break;
            }
            Ahead& ahead = ahead_[keys[n]];
            ahead.rate = spend.local.ratePerSecond();
            ahead.burst = spend.local.burst();
            ++ahead.unsent;
            wakeBatcher = wakeBatcher || !std::exchange(batchDue_, true);
        }
        pending.decided_ = refusal;
    }
    if (wakeBatcher) wake_.notify_one();
    return true;
}

// Every few milliseconds while there are spends to send: one script run for all of them.
void SharedRateLimits::sendBatches() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return batchDue_ || stopping_; });
        if (!batchDue_) return;  // stopping, with nothing left to send
        wake_.wait_for(lock, kBatchInterval, [this] { return stopping_; });
        lock.unlock();
        sendBatch();
        lock.lock();
    }
}

void SharedRateLimits::sendBatch() {
    std::vector<std::string> keys;
    std::vector<std::string> args;
    std::vector<int> counts;
    {
        std::lock_guard lock(mutex_);
        batchDue_ = false;
        const auto now = std::chrono::steady_clock::now();
        for (auto entry = ahead_.begin(); entry != ahead_.end();) {
            Ahead& ahead = entry->second;
            if (ahead.unsent > 0) {
                keys.push_back(entry->first);
                args.push_back(number(ahead.rate));
                args.push_back(number(ahead.burst));
                args.push_back(std::to_string(ahead.unsent));
                counts.push_back(ahead.unsent);
                ahead.inFlight += std::exchange(ahead.unsent, 0);
            }
            const bool forgotten = ahead.inFlight == 0 && ahead.unsent == 0 && now >= ahead.exactUntil;
            entry = forgotten ? ahead_.erase(entry) : std::next(entry);
        }
    }
    if (keys.empty()) return;
    std::vector<std::string> keysAndArgs = keys;
    keysAndArgs.insert(keysAndArgs.end(), args.begin(), args.end());
    std::vector<long long> levels;
    try {
        redisContext* context = pool_.borrow();
        redisReply* reply = nullptr;
        for (const bool byHash : {true, false}) {
            void* raw = nullptr;
            if (!appendCommand(context, kBatchScript.call(byHash, keysAndArgs, keys.size())) ||
                redisGetReply(context, &raw) != REDIS_OK || raw == nullptr)
                failed(context, "Redis connection failed: ");
            reply = static_cast<redisReply*>(raw);
            if (!isNoScript(reply)) break;
            freeReplyObject(std::exchange(reply, nullptr));
        }
        pool_.giveBack(context);
        const bool wellFormed = reply != nullptr && reply->type == REDIS_REPLY_ARRAY && reply->elements == keys.size();
        for (std::size_t i = 0; wellFormed && i < reply->elements; ++i)
            levels.push_back(reply->element[i]->type == REDIS_REPLY_INTEGER ? reply->element[i]->integer : 0);
        const std::string error =
            reply != nullptr && reply->type == REDIS_REPLY_ERROR ? std::string(reply->str, reply->len) : "?";
        if (reply != nullptr) freeReplyObject(reply);
        if (!wellFormed) throw RedisUnavailable("Redis answered the rate-limit batch with " + error);
        if (fallingBack_.exchange(false)) logInfo("rate limits are shared in Redis again");
    } catch (const RedisUnavailable& e) {
        noteFailure(e);  // the process's own buckets have counted these spends
    }
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Ahead& ahead = ahead_[keys[i]];
        ahead.inFlight -= counts[i];
        if (i >= levels.size()) continue;
        // Low in Redis: spend exactly until the bucket has refilled to a share again.
        const double share = std::floor(ahead.burst / kAheadShare);
        if (static_cast<double>(levels[i]) < share && ahead.rate > 0)
            ahead.exactUntil = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>((share - static_cast<double>(levels[i])) / ahead.rate));
    }
}

void SharedRateLimits::failed(redisContext* context, const std::string& what) { pool_.discard(context, what); }

namespace {

std::vector<std::string> exactCall(const std::vector<SharedRateLimits::Spend>& spends,
                                   const std::vector<std::size_t>& counted,
                                   const std::function<std::string(const SharedRateLimits::Spend&)>& keyOf,
                                   bool byHash) {
    std::vector<std::string> keysAndArgs;
    for (const std::size_t i : counted) keysAndArgs.push_back(keyOf(spends[i]));
    for (const std::size_t i : counted) {
        keysAndArgs.push_back(number(spends[i].local.ratePerSecond()));
        keysAndArgs.push_back(number(spends[i].local.burst()));
    }
    return kSpendScript.call(byHash, keysAndArgs, counted.size());
}

}  // namespace

// Writes the script's call out whole, without waiting for its reply.
void SharedRateLimits::sendToRedis(Pending& pending) {
    redisContext* context = pool_.borrow();
    const auto keyOf = [this](const Spend& spend) { return redisKey(spend); };
    if (!appendCommand(context, exactCall(pending.spends_, pending.counted_, keyOf, pending.byHash_)))
        failed(context, "Redis connection failed: ");
    int done = 0;
    while (done == 0)
        if (redisBufferWrite(context, &done) != REDIS_OK) failed(context, "Redis connection failed: ");
    pending.context_ = context;
}

std::optional<SharedRateLimits::Refusal> SharedRateLimits::readFromRedis(Pending& pending) {
    redisContext* context = std::exchange(pending.context_, nullptr);
    void* raw = nullptr;
    if (redisGetReply(context, &raw) != REDIS_OK || raw == nullptr) failed(context, "Redis connection failed: ");
    auto* reply = static_cast<redisReply*>(raw);
    if (isNoScript(reply) && pending.byHash_) {
        // A Redis that has not seen the script yet: the same call with its text.
        freeReplyObject(reply);
        pool_.giveBack(context);
        pending.byHash_ = false;
        sendToRedis(pending);
        return readFromRedis(pending);
    }
    pool_.giveBack(context);
    const bool wellFormed = reply->type == REDIS_REPLY_ARRAY && reply->elements == 2 &&
                            reply->element[0]->type == REDIS_REPLY_INTEGER &&
                            reply->element[1]->type == REDIS_REPLY_INTEGER;
    const long long refused = wellFormed ? reply->element[0]->integer : -1;
    const long long retry = wellFormed ? reply->element[1]->integer : 0;
    const std::string error = reply->type == REDIS_REPLY_ERROR ? std::string(reply->str, reply->len) : "";
    freeReplyObject(reply);
    if (!wellFormed) throw RedisUnavailable("Redis answered the rate-limit script with " + (error.empty() ? "?" : error));
    const auto& counted = pending.counted_;
    if (refused < 1 || static_cast<std::size_t>(refused) > counted.size()) return std::nullopt;
    return Refusal{counted[static_cast<std::size_t>(refused - 1)], static_cast<int>(std::max(1LL, retry))};
}

}  // namespace server
