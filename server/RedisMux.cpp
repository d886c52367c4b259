#include "server/RedisMux.h"

#include <hiredis.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace server {

void ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

struct RedisMux::Connection {
    redisContext* context = nullptr;
    std::deque<std::shared_ptr<Waiter>> waiting;  // in the order their commands were written
    bool broken = false;
};

RedisMux::~RedisMux() {
    decltype(readers_) readers;
    {
        std::lock_guard lock(mutex_);
        if (current_) fail(*current_, "the server is stopping");
        readers.swap(readers_);
    }
    for (auto& reader : readers) reader.second.join();
}

std::shared_ptr<RedisMux::Connection> RedisMux::connect() {
    if (current_) return current_;
    if (std::chrono::steady_clock::now() < retryAfter_) throw RedisUnavailable("Redis failed less than a second ago");
    redisContext* context = nullptr;
    try {
        context = connectRedis(endpoint_);
    } catch (const RedisUnavailable&) {
        retryAfter_ = std::chrono::steady_clock::now() + kRedisRetryPause;
        throw;
    }
    // The reader blocks without a time limit; each call keeps its own. A write is held to the
    // endpoint's timeout, so that a Redis that stopped reading cannot hold every caller.
    redisSetTimeout(context, timeval{});
    const timeval sendLimit = timeoutOf(endpoint_);
    ::setsockopt(context->fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    auto connection = std::make_shared<Connection>();
    connection->context = context;
    current_ = connection;
    // The readers of closed connections have returned, or are about to.
    for (auto reader = readers_.begin(); reader != readers_.end();) {
        if (reader->first->context != nullptr) {
            ++reader;
            continue;
        }
        reader->second.join();
        reader = readers_.erase(reader);
    }
    readers_.emplace_back(connection, std::thread([this, connection] { readReplies(connection); }));
    return connection;
}

// Closes the connection for reading and writing: its reader wakes, fails what still waits and
// frees it.
void RedisMux::fail(Connection& connection, const std::string& why) {
    if (!connection.broken) {
        connection.broken = true;
        ::shutdown(connection.context->fd, SHUT_RDWR);
        retryAfter_ = std::chrono::steady_clock::now() + kRedisRetryPause;
    }
    for (const auto& waiter : connection.waiting) {
        waiter->error = why;
        waiter->done = true;
        waiter->answered.notify_one();
    }
    connection.waiting.clear();
    if (current_.get() == &connection) current_.reset();
}

std::vector<RedisReplyPtr> RedisMux::call(const std::vector<std::vector<std::string>>& commands) {
    std::string bytes;
    for (const auto& command : commands) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const std::string& arg : command) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        char* formatted = nullptr;
        const long long length =
            redisFormatCommandArgv(&formatted, static_cast<int>(argv.size()), argv.data(), lengths.data());
        if (length < 0) throw RedisUnavailable("a Redis command could not be formatted");
        bytes.append(formatted, static_cast<std::size_t>(length));
        redisFreeCommand(formatted);
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->expected = commands.size();
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Connection> connection = connect();
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(connection->context->fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(*connection, "Redis connection failed: cannot write");
            throw RedisUnavailable("Redis connection failed: cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    connection->waiting.push_back(waiter);
    if (!waiter->answered.wait_for(lock, endpoint_.timeout, [&] { return waiter->done; })) {
        fail(*connection, "Redis did not answer in time");
        throw RedisUnavailable("Redis did not answer in time");
    }
    if (!waiter->error.empty()) throw RedisUnavailable(waiter->error);
    return std::move(waiter->replies);
}

void RedisMux::readReplies(std::shared_ptr<Connection> connection) {
    for (;;) {
        void* raw = nullptr;
        const bool read = redisGetReply(connection->context, &raw) == REDIS_OK && raw != nullptr;
        RedisReplyPtr reply(static_cast<redisReply*>(raw));
        std::lock_guard lock(mutex_);
        if (!read || connection->broken || connection->waiting.empty()) {
            // A failed read, a closed connection, or a reply nobody asked for: the stream is lost.
            const std::string why = std::string("Redis connection failed: ") +
                                    (connection->context->errstr[0] != '\0' ? connection->context->errstr : "no reply");
            fail(*connection, why);
            redisFree(connection->context);
            connection->context = nullptr;
            return;
        }
        const std::shared_ptr<Waiter>& waiter = connection->waiting.front();
        waiter->replies.push_back(std::move(reply));
        if (waiter->replies.size() == waiter->expected) {
            waiter->done = true;
            waiter->answered.notify_one();
            connection->waiting.pop_front();
        }
    }
}

}  // namespace server
