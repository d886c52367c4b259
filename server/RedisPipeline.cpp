#include "server/RedisPipeline.h"

#include <fcntl.h>
#include <hiredis.h>

#include <boost/asio/redirect_error.hpp>

namespace server {

RedisPipeline::RedisPipeline(asio::io_context& loop, asio::thread_pool& blocking, RedisEndpoint endpoint)
    : loop_(loop), blocking_(blocking), endpoint_(std::move(endpoint)), watchdog_(loop) {}

RedisPipeline::~RedisPipeline() { close(); }

void RedisPipeline::close() {
    if (context_) fail("the server is stopping");
    watchdog_.cancel();
}

awaitable<void> RedisPipeline::connect() {
    if (context_) co_return;
    if (connecting_) {
        auto wait = [this](std::function<void(std::exception_ptr, bool)> resume) {
            waitingForConnection_.push_back([resume] { resume(nullptr, true); });
        };
        co_await suspendUntil<bool>(wait);
        if (!context_) throw RedisUnavailable(lastFailure_);
        co_return;
    }
    if (std::chrono::steady_clock::now() < retryAfter_) throw RedisUnavailable(lastFailure_);
    connecting_ = true;
    std::exception_ptr failure;
    redisContext* opened = nullptr;
    try {
        auto open = [this] { return connectRedis(endpoint_); };
        opened = co_await offload(blocking_, open);
    } catch (const std::exception& e) {
        failure = std::current_exception();
        lastFailure_ = e.what();
        retryAfter_ = std::chrono::steady_clock::now() + kRedisRetryPause;
    }
    connecting_ = false;
    if (opened) {
        // hiredis reads and writes without blocking once its context is not marked blocking.
        ::fcntl(opened->fd, F_SETFL, ::fcntl(opened->fd, F_GETFL) | O_NONBLOCK);
        opened->flags &= ~REDIS_BLOCK;
        context_ = opened;
        socket_ = std::make_unique<asio::posix::stream_descriptor>(loop_, context_->fd);
        alive_ = std::make_shared<bool>(true);
        asio::co_spawn(loop_, readReplies(alive_), asio::detached);
    }
    for (const std::function<void()>& wake : std::exchange(waitingForConnection_, {})) wake();
    if (failure) std::rethrow_exception(failure);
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
    if (!context_ || writing_) return;
    int done = 0;
    if (redisBufferWrite(context_, &done) != REDIS_OK) return fail(context_->errstr);
    if (!done) {
        writing_ = true;
        asio::co_spawn(loop_, waitWritable(alive_), asio::detached);
    }
}

awaitable<void> RedisPipeline::waitWritable(std::shared_ptr<bool> alive) {
    for (;;) {
        boost::system::error_code error;
        co_await socket_->async_wait(asio::posix::stream_descriptor::wait_write,
                                     asio::redirect_error(asio::use_awaitable, error));
        if (!*alive) co_return;
        if (error) co_return fail(error.message());
        int done = 0;
        if (redisBufferWrite(context_, &done) != REDIS_OK) co_return fail(context_->errstr);
        if (done) {
            writing_ = false;
            co_return;
        }
    }
}

awaitable<void> RedisPipeline::readReplies(std::shared_ptr<bool> alive) {
    for (;;) {
        boost::system::error_code error;
        co_await socket_->async_wait(asio::posix::stream_descriptor::wait_read,
                                     asio::redirect_error(asio::use_awaitable, error));
        if (!*alive) co_return;
        if (error) co_return fail(error.message());
        if (redisBufferRead(context_) != REDIS_OK) co_return fail(context_->errstr);
        for (;;) {
            void* raw = nullptr;
            if (redisGetReplyFromReader(context_, &raw) != REDIS_OK) co_return fail(context_->errstr);
            if (raw == nullptr) break;
            RedisReplyPtr reply(static_cast<redisReply*>(raw));
            if (exchanges_.empty()) co_return fail("Redis sent a reply nobody asked for");
            const std::shared_ptr<Exchange> front = exchanges_.front();
            front->replies.push_back(std::move(reply));
            if (front->replies.size() == front->expected) {
                exchanges_.pop_front();
                const auto done = std::move(front->done);
                done(nullptr, std::move(front->replies));
            }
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
        *alive_ = false;
        boost::system::error_code ignored;
        socket_->cancel(ignored);
        socket_->release();  // redisFree closes it
        socket_.reset();
        redisFree(context_);
        context_ = nullptr;
        retryAfter_ = std::chrono::steady_clock::now() + kRedisRetryPause;
    }
    writing_ = false;
    for (const std::shared_ptr<Exchange>& failed : std::exchange(exchanges_, {})) {
        const auto done = std::move(failed->done);
        done(std::make_exception_ptr(RedisUnavailable(lastFailure_)), {});
    }
}

}  // namespace server
