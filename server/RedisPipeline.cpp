#include "server/RedisPipeline.h"

#include <fcntl.h>
#include <hiredis.h>

namespace server {

RedisPipeline::RedisPipeline(asio::io_context& loop, asio::thread_pool& blocking, RedisEndpoint endpoint)
    : blocking_(blocking), endpoint_(std::move(endpoint)), socket_(loop), watchdog_(loop) {}

RedisPipeline::~RedisPipeline() { close(); }

void RedisPipeline::close() {
    if (context_) fail("the server is stopping");
    watchdog_.cancel();
}

awaitable<void> RedisPipeline::connect() {
    if (context_) co_return;
    if (std::chrono::steady_clock::now() < retryAfter_) throw RedisUnavailable(lastFailure_);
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
    context_ = context;
    socket_.watch(context_->fd, [this] { readReplies(); }, [this](const std::string& why) { fail(why); });
}

awaitable<std::vector<RedisReplyPtr>> RedisPipeline::exchange(std::vector<std::vector<std::string>> commands) {
    co_await connect();
    auto send = [&](std::function<void(std::exception_ptr, std::vector<RedisReplyPtr>)> resume) {
            auto sent = std::make_shared<Exchange>();
            sent->expected = commands.size();
            sent->deadline = std::chrono::steady_clock::now() + endpoint_.timeout;
            sent->done = std::move(resume);
            exchanges_.push_back(sent);
            if (!context_) return fail(lastFailure_);
            for (const std::vector<std::string>& command : commands) {
                std::vector<const char*> argv;
                std::vector<std::size_t> lengths;
                for (const std::string& arg : command) {
                    argv.push_back(arg.data());
                    lengths.push_back(arg.size());
                }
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

void RedisPipeline::flush() {
    socket_.flushWith([this] {
        int done = 1;
        if (context_ && redisBufferWrite(context_, &done) != REDIS_OK) fail(context_->errstr);
        return done == 0;
    });
}

void RedisPipeline::readReplies() {
    if (redisBufferRead(context_) != REDIS_OK) return fail(context_->errstr);
    for (;;) {
        void* raw = nullptr;
        if (redisGetReplyFromReader(context_, &raw) != REDIS_OK) return fail(context_->errstr);
        if (raw == nullptr) return;
        RedisReplyPtr reply(static_cast<redisReply*>(raw));
        if (exchanges_.empty()) return fail("Redis sent a reply nobody asked for");
        const std::shared_ptr<Exchange> front = exchanges_.front();
        front->replies.push_back(std::move(reply));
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
        watching_ = false;
        if (error || exchanges_.empty()) return;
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
    for (const std::shared_ptr<Exchange>& failed : std::exchange(exchanges_, {})) {
        const auto done = std::move(failed->done);
        done(std::make_exception_ptr(RedisUnavailable(lastFailure_)), {});
    }
}

}  // namespace server
