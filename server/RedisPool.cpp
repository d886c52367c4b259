#include "server/RedisPool.h"

#include <hiredis.h>
#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>

namespace server {

namespace {
constexpr std::size_t kMaxIdleConnections = 64;
std::string sha1Hex(const char* text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text, std::strlen(text), digest, &length, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

}  // namespace

RedisScript::RedisScript(const char* scriptText) : text(scriptText), sha1(sha1Hex(scriptText)) {}

std::vector<std::string> RedisScript::call(bool byHash, const std::vector<std::string>& keysAndArgs,
                                           std::size_t keys) const {
    std::vector<std::string> args = {byHash ? "EVALSHA" : "EVAL", byHash ? sha1 : std::string(text),
                                     std::to_string(keys)};
    args.insert(args.end(), keysAndArgs.begin(), keysAndArgs.end());
    return args;
}

void ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

bool isNoScript(const redisReply* reply) {
    return reply != nullptr && reply->type == REDIS_REPLY_ERROR && reply->len >= 8 &&
           std::strncmp(reply->str, "NOSCRIPT", 8) == 0;
}

RedisPool::~RedisPool() {
    for (redisContext* context : idle_) redisFree(context);
}

timeval timeoutOf(const RedisEndpoint& endpoint) {
    timeval timeout{};
    timeout.tv_sec = endpoint.timeout.count() / 1000;
    timeout.tv_usec = (endpoint.timeout.count() % 1000) * 1000;
    return timeout;
}

redisContext* connectRedis(const RedisEndpoint& endpoint) {
    const timeval timeout = timeoutOf(endpoint);
    redisContext* context = endpoint.socket.empty()
                                ? redisConnectWithTimeout(endpoint.host.c_str(), endpoint.port, timeout)
                                : redisConnectUnixWithTimeout(endpoint.socket.c_str(), timeout);
    if (context == nullptr || context->err != 0) {
        const std::string why = context != nullptr ? context->errstr : "out of memory";
        if (context != nullptr) redisFree(context);
        throw RedisUnavailable("cannot connect to Redis: " + why);
    }
    redisSetTimeout(context, timeout);
    return context;
}

redisContext* RedisPool::borrow(bool* fresh) {
    if (fresh != nullptr) *fresh = false;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            redisContext* context = idle_.back();
            idle_.pop_back();
            return context;
        }
        if (std::chrono::steady_clock::now() < retryAfter_) throw RedisUnavailable("Redis failed less than a second ago");
    }
    redisContext* context = nullptr;
    try {
        context = connectRedis(endpoint_);
    } catch (const RedisUnavailable&) {
        std::lock_guard lock(mutex_);
        retryAfter_ = std::chrono::steady_clock::now() + kRedisRetryPause;
        throw;
    }
    if (fresh != nullptr) *fresh = true;
    return context;
}

void RedisPool::giveBack(redisContext* context) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdleConnections) {
        idle_.push_back(context);
    } else {
        redisFree(context);
    }
}

void RedisPool::discard(redisContext* context, const std::string& what) {
    const std::string why = context->errstr[0] != '\0' ? context->errstr : "no reply";
    redisFree(context);
    {
        std::lock_guard lock(mutex_);
        retryAfter_ = std::chrono::steady_clock::now() + kRedisRetryPause;
    }
    throw RedisUnavailable(what + why);
}

RedisReplyPtr RedisPool::runScript(const RedisScript& script, const std::vector<std::string>& keysAndArgs,
                                   std::size_t keys) {
    redisContext* context = borrow();
    for (const bool byHash : {true, false}) {
        const std::vector<std::string> args = script.call(byHash, keysAndArgs, keys);
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const std::string& arg : args) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        RedisReplyPtr reply(static_cast<redisReply*>(
            redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data())));
        if (!reply) discard(context, "Redis connection failed: ");
        if (byHash && isNoScript(reply.get())) continue;
        giveBack(context);
        return reply;
    }
    giveBack(context);
    throw RedisUnavailable("Redis does not hold a script it was just sent");
}

}  // namespace server
