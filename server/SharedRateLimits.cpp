#include "server/SharedRateLimits.h"

#include <hiredis.h>

#include <cmath>
#include <utility>

#include "server/Log.h"

namespace server {

namespace {


// KEYS: the buckets; ARGV: rate and burst of each. A bucket is a hash of its tokens and the time
// they were counted, and expires once it would be full again.
constexpr const char* kSpendScript = R"lua(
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
)lua";

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

SharedRateLimits::SharedRateLimits(RedisEndpoint endpoint, std::string keyPrefix, bool shared)
    : pool_(std::move(endpoint)), prefix_(std::move(keyPrefix)), shared_(shared) {}

SharedRateLimits::~SharedRateLimits() = default;

SharedRateLimits::Pending::Pending(Pending&& other) noexcept
    : owner_(other.owner_),
      spends_(std::move(other.spends_)),
      counted_(std::move(other.counted_)),
      context_(std::exchange(other.context_, nullptr)) {}

SharedRateLimits::Pending::~Pending() {
    if (context_ != nullptr) redisFree(context_);  // a reply still in flight: the connection is not reusable
}

std::optional<SharedRateLimits::Refusal> SharedRateLimits::spend(const std::vector<Spend>& spends) {
    Pending pending = send(spends);
    return verdict(pending);
}

SharedRateLimits::Pending SharedRateLimits::send(std::vector<Spend> spends) {
    Pending pending(*this, std::move(spends));
    for (std::size_t i = 0; i < pending.spends_.size(); ++i)
        if (pending.spends_[i].local.ratePerSecond() > 0) pending.counted_.push_back(i);
    if (shared_ && !pending.counted_.empty()) {
        try {
            sendToRedis(pending);
        } catch (const RedisUnavailable& e) {
            if (!fallingBack_.exchange(true))
                logWarning(std::string("rate limits are per process while Redis is down: ") + e.what());
        }
    }
    return pending;
}

std::optional<SharedRateLimits::Refusal> SharedRateLimits::verdict(Pending& pending) {
    if (pending.counted_.empty()) return std::nullopt;
    if (pending.context_ != nullptr) {
        try {
            auto refusal = readFromRedis(pending);
            if (fallingBack_.exchange(false)) logInfo("rate limits are shared in Redis again");
            return refusal;
        } catch (const RedisUnavailable& e) {
            if (!fallingBack_.exchange(true))
                logWarning(std::string("rate limits are per process while Redis is down: ") + e.what());
        }
    }
    return spendLocally(pending.spends_);
}

std::optional<SharedRateLimits::Refusal> SharedRateLimits::spendLocally(const std::vector<Spend>& spends) {
    for (std::size_t i = 0; i < spends.size(); ++i)
        if (!spends[i].local.allow(spends[i].key))
            return Refusal{i, std::max(1, spends[i].local.retryAfterSeconds(spends[i].key))};
    return std::nullopt;
}

void SharedRateLimits::failed(redisContext* context, const std::string& what) { pool_.discard(context, what); }

// Writes the script's call out whole, without waiting for its reply.
void SharedRateLimits::sendToRedis(Pending& pending) {
    std::vector<std::string> args = {"EVAL", kSpendScript, std::to_string(pending.counted_.size())};
    // The key names no secret: a token is given as its hash.
    for (const std::size_t i : pending.counted_)
        args.push_back(prefix_ + "rate:" + pending.spends_[i].bucket + ":" + pending.spends_[i].key);
    for (const std::size_t i : pending.counted_) {
        args.push_back(number(pending.spends_[i].local.ratePerSecond()));
        args.push_back(number(pending.spends_[i].local.burst()));
    }
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    redisContext* context = pool_.borrow();
    if (redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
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
