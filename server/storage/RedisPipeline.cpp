/*
 * Shares one non-blocking hiredis connection among many coroutines and matches replies to them
 * purely by order. exchange() connects if needed, queues an entry, puts its commands in hiredis's
 * output buffer and suspends; readReplies() fills the entry at the front and resumes its owner
 * once complete. Errors on an open connection end in fail(), which drops it and resumes every
 * waiter with RedisUnavailable. After that, connect() refuses at once until a short pause is over,
 * then opens a new connection.
 */
#include "server/storage/RedisPipeline.h"

#include <fcntl.h>
#include <hiredis.h>
#include <openssl/evp.h>

#include <cstring>

namespace server {

namespace {

// Gives the 40 lower-case hex digits by which EVALSHA names a script. Each byte is written high
// half first, so 0xA7 becomes "a7".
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

// Redis answers EVALSHA this way when its script cache lacks the script. The length is checked
// first so that a shorter error is not compared past its end.
bool isNoScript(const redisReply* reply) {
    return reply != nullptr && reply->type == REDIS_REPLY_ERROR && reply->len >= 8 &&
           std::strncmp(reply->str, "NOSCRIPT", 8) == 0;
}

// AUTH on a new (still blocking) connection; a refusal fails the connection as Redis being down
// would, with Redis's words (a wrong password, an unknown user).
void authenticate(redisContext* context, const RedisEndpoint& endpoint) {
    // Sends AUTH with the password alone, or with user and password when a user is set. Passing
    // lengths keeps spaces and other special bytes in either one intact.
    std::vector<const char*> argv = {"AUTH"};
    std::vector<std::size_t> lengths = {4};
    if (!endpoint.user.empty()) {
        argv.push_back(endpoint.user.data());
        lengths.push_back(endpoint.user.size());
    }
    argv.push_back(endpoint.password.data());
    lengths.push_back(endpoint.password.size());
    RedisReplyPtr reply(static_cast<redisReply*>(
        redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data())));
    // A null reply means the exchange itself failed, and the reason is in the context; a refusal
    // by Redis is a normal reply of type error.
    if (!reply) throw RedisUnavailable(std::string("cannot sign in to Redis: ") + context->errstr);
    if (reply->type == REDIS_REPLY_ERROR)
        throw RedisUnavailable("Redis refused the sign-in (redis.user, redis.password): " +
                               std::string(reply->str, reply->len));
}

// A new connection to the endpoint, signed in when it has a password, its reads and writes
// limited to the endpoint's timeout.
redisContext* connectRedis(const RedisEndpoint& endpoint) {
    timeval timeout{};
    // Splits milliseconds into seconds and microseconds: 1500 ms gives 1 s and 500000 us.
    timeout.tv_sec = endpoint.timeout.count() / 1000;
    timeout.tv_usec = (endpoint.timeout.count() % 1000) * 1000;
    // A socket path, when set, takes precedence over host and port.
    redisContext* context = endpoint.socket.empty()
                                ? redisConnectWithTimeout(endpoint.host.c_str(), endpoint.port, timeout)
                                : redisConnectUnixWithTimeout(endpoint.socket.c_str(), timeout);
    // hiredis returns null only when it cannot allocate a context; other failures come back in a
    // context that still has to be freed.
    if (context == nullptr || context->err != 0) {
        const std::string why = context != nullptr ? context->errstr : "out of memory";
        if (context != nullptr) redisFree(context);
        throw RedisUnavailable("cannot connect to Redis: " + why);
    }
    if (endpoint.password.empty()) return context;
    // The context is a raw pointer, so it must be freed here before a failed sign-in leaves the
    // function.
    try {
        authenticate(context, endpoint);
    } catch (...) {
        redisFree(context);
        throw;
    }
    return context;
}

}  // namespace

RedisScript::RedisScript(const char* scriptText) : text(scriptText), sha1(sha1Hex(scriptText)) {}

// Lays the command out as name, hash or text, number of keys, then keys and arguments. The hash
// and the text form differ only in the first two strings, so script() can swap one for the other.
std::vector<std::string> RedisScript::call(bool byHash, const std::vector<std::string>& keysAndArgs,
                                           std::size_t keys) const {
    std::vector<std::string> args = {byHash ? "EVALSHA" : "EVAL", byHash ? sha1 : std::string(text),
                                     std::to_string(keys)};
    args.insert(args.end(), keysAndArgs.begin(), keysAndArgs.end());
    return args;
}

// Frees nested elements too, so a pointer taken from an array reply is valid only as long as the
// outer reply.
void ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

RedisPipeline::RedisPipeline(asio::io_context& loop, asio::thread_pool& blocking, RedisEndpoint endpoint)
    : blocking_(blocking), endpoint_(std::move(endpoint)), socket_(loop), watchdog_(loop) {}

RedisPipeline::~RedisPipeline() { close(); }

void RedisPipeline::close() {
    if (context_) fail("the server is stopping");
    watchdog_.cancel();
}

awaitable<void> RedisPipeline::connect() {
    if (context_) co_return;
    // During the pause after a failure, requests get the last error at once instead of each
    // waiting for another connection attempt.
    if (std::chrono::steady_clock::now() < retryAfter_) throw RedisUnavailable(lastFailure_);
    // connectRedis() blocks, so it is handed to the gate together with the blocking threads rather
    // than called here.
    auto open = [this] { return connectRedis(endpoint_); };
    auto adopted = [this](redisContext* opened) { adopt(opened); };
    co_await gate_.pass(blocking_, open, adopted);
    if (!context_) {
        lastFailure_ = gate_.lastFailure();
        retryAfter_ = std::chrono::steady_clock::now() + kRedisRetryPause;
        throw RedisUnavailable(lastFailure_);
    }
}

void RedisPipeline::adopt(redisContext* context) {
    // hiredis reads and writes without blocking once its context is not marked blocking.
    ::fcntl(context->fd, F_SETFL, ::fcntl(context->fd, F_GETFL) | O_NONBLOCK);
    context->flags &= ~REDIS_BLOCK;
    // Set before the watch starts, because both callbacks work on context_.
    context_ = context;
    socket_.watch(
        context_->fd, [this] { readReplies(); }, [this](const std::string& why) { fail(why); });
}

awaitable<std::vector<RedisReplyPtr>> RedisPipeline::exchange(std::vector<std::vector<std::string>> commands) {
    co_await connect();
    // Capturing by reference works because commands lives in this coroutine's frame, which stays
    // alive while it is suspended.
    auto send = [&](std::function<void(std::exception_ptr, std::vector<RedisReplyPtr>)> resume) {
        auto sent = std::make_shared<Exchange>();
        sent->expected = commands.size();
        sent->deadline = std::chrono::steady_clock::now() + endpoint_.timeout;
        sent->done = std::move(resume);
        // Queued before anything can go wrong, so that fail() resumes this caller along with the
        // others. The position must match the order in which commands enter the output buffer,
        // since replies carry no identifier.
        exchanges_.push_back(sent);
        if (!context_) return fail(lastFailure_);
        for (const std::vector<std::string>& command : commands) {
            std::vector<const char*> argv;
            std::vector<std::size_t> lengths;
            for (const std::string& arg : command) {
                argv.push_back(arg.data());
                lengths.push_back(arg.size());
            }
            // hiredis copies the formatted command into its buffer, so argv and lengths may go
            // afterwards. A failure drops the whole connection: with only some commands buffered,
            // later replies would go to the wrong exchange.
            if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) !=
                REDIS_OK)
                return fail(context_->errstr);
        }
        flush();
        armWatchdog();
    };
    std::vector<RedisReplyPtr> replies = co_await suspendUntil<std::vector<RedisReplyPtr>>(send);
    co_return replies;
}

awaitable<RedisReplyPtr> RedisPipeline::script(const RedisScript& script, std::vector<std::string> keysAndArgs,
                                               std::size_t keys) {
    std::vector<std::vector<std::string>> byHash;  // named, not a temporary (AsioSupport.h)
    byHash.push_back(script.call(true, keysAndArgs, keys));
    // The hash keeps the script text off the wire. NOSCRIPT means nothing ran, so sending the call
    // again cannot apply it twice, and EVAL also stores the script for later calls by hash.
    std::vector<RedisReplyPtr> replies = co_await exchange(std::move(byHash));
    if (!isNoScript(replies.front().get())) co_return std::move(replies.front());
    std::vector<std::vector<std::string>> byText;
    byText.push_back(script.call(false, keysAndArgs, keys));
    replies = co_await exchange(std::move(byText));
    co_return std::move(replies.front());
}

void RedisPipeline::flush() {
    socket_.flushWith([this] {
        // Starts at 1 so that a missing or failed connection reports nothing left to write;
        // hiredis sets it to 0 while output remains, and the lambda then returns true.
        int done = 1;
        if (context_ && redisBufferWrite(context_, &done) != REDIS_OK) fail(context_->errstr);
        return done == 0;
    });
}

void RedisPipeline::readReplies() {
    // One read may bring several replies or only part of one. The loop takes out the complete
    // ones, and a null reply means the rest stays in the reader until more bytes arrive.
    if (redisBufferRead(context_) != REDIS_OK) return fail(context_->errstr);
    for (;;) {
        void* raw = nullptr;
        if (redisGetReplyFromReader(context_, &raw) != REDIS_OK) return fail(context_->errstr);
        if (raw == nullptr) return;
        RedisReplyPtr reply(static_cast<redisReply*>(raw));
        if (exchanges_.empty()) return fail("Redis sent a reply nobody asked for");
        const std::shared_ptr<Exchange> front = exchanges_.front();
        front->replies.push_back(std::move(reply));
        // An exchange of three commands is complete at its third reply. It leaves the queue before
        // its owner is resumed, so whatever runs then finds the next exchange at the front.
        if (front->replies.size() == front->expected) {
            exchanges_.pop_front();
            const auto done = std::move(front->done);
            done(nullptr, std::move(front->replies));
        }
    }
}

// One timer for the oldest exchange: when it fires with that exchange still unanswered, Redis
// has stalled and the connection is dropped.
void RedisPipeline::armWatchdog() {
    if (watching_ || exchanges_.empty()) return;
    watching_ = true;
    watchdog_.expires_at(exchanges_.front()->deadline);
    watchdog_.async_wait([this](const boost::system::error_code& error) {
        // Cleared first, otherwise armWatchdog() below would return without setting the timer
        // again.
        watching_ = false;
        if (error || exchanges_.empty()) return;
        // The exchange the timer was set for may have been answered since. With a timeout of 1000
        // ms, A sent at 0 and B at 600, the timer fires at 1000; if A is done, B is not due until
        // 1600 and the timer is set for that.
        if (std::chrono::steady_clock::now() >= exchanges_.front()->deadline)
            return fail("no answer within " + std::to_string(endpoint_.timeout.count()) + " ms");
        armWatchdog();
    });
}

void RedisPipeline::fail(const std::string& why) {
    lastFailure_ = "Redis connection failed: " + why;
    if (context_) {
        socket_.release();  // redisFree closes it
        redisFree(context_);
        context_ = nullptr;
        retryAfter_ = std::chrono::steady_clock::now() + kRedisRetryPause;
    }
    // The queue is swapped for an empty one first, so a resumed caller that starts a new exchange
    // does not alter the list being walked. The connection is already cleared by then, so such a
    // caller does not touch the freed context.
    for (const std::shared_ptr<Exchange>& failed : std::exchange(exchanges_, {})) {
        const auto done = std::move(failed->done);
        done(std::make_exception_ptr(RedisUnavailable(lastFailure_)), {});
    }
}

}  // namespace server
