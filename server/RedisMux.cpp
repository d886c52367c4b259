#include "server/RedisMux.h"

#include <hiredis.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace server {

void ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

// Freed by whoever lets go of it last: the mux, or a caller still reading from it.
struct RedisMux::Connection {
    redisContext* context = nullptr;
    std::deque<std::shared_ptr<Waiter>> waiting;  // in the order their commands were written
    bool reading = false;                         // a caller is reading the socket
    bool broken = false;
    ~Connection() {
        if (context != nullptr) redisFree(context);
    }
};

RedisMux::~RedisMux() {
    std::lock_guard lock(mutex_);
    if (current_) fail(*current_, "the server is stopping");
}

std::shared_ptr<RedisMux::Connection> RedisMux::connect() {
    if (current_) return current_;
    if (std::chrono::steady_clock::now() < retryAfter_) throw RedisUnavailable("Redis failed less than a second ago");
    auto connection = std::make_shared<Connection>();
    try {
        // Reads and writes are held to the endpoint's timeout: a Redis that stopped answering, or
        // stopped reading, fails the calls instead of holding them.
        connection->context = connectRedis(endpoint_);
    } catch (const RedisUnavailable&) {
        retryAfter_ = std::chrono::steady_clock::now() + kRedisRetryPause;
        throw;
    }
    current_ = connection;
    return connection;
}

// Shuts the socket (a caller blocked reading it wakes) and fails every call still waiting.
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

void RedisMux::write(Connection& connection, const std::string& bytes) {
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(connection.context->fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(connection, "Redis connection failed: cannot write");
            throw RedisUnavailable("Redis connection failed: cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
}

// Reads one reply without the lock and gives it to the first waiting call. Only one caller reads
// at a time; when it stops, the first of the others is woken to take over.
void RedisMux::readOneReply(Connection& connection, std::unique_lock<std::mutex>& lock) {
    connection.reading = true;
    lock.unlock();
    void* raw = nullptr;
    const bool read = redisGetReply(connection.context, &raw) == REDIS_OK && raw != nullptr;
    RedisReplyPtr reply(static_cast<redisReply*>(raw));
    lock.lock();
    connection.reading = false;
    if (!read || connection.broken || connection.waiting.empty()) {
        // A failed read, a closed connection, or a reply nobody asked for: the stream is lost.
        if (!connection.broken)
            fail(connection, std::string("Redis connection failed: ") +
                                 (connection.context->errstr[0] != '\0' ? connection.context->errstr : "no reply"));
        return;
    }
    const std::shared_ptr<Waiter> waiter = connection.waiting.front();
    waiter->replies.push_back(std::move(reply));
    if (waiter->replies.size() == waiter->expected) {
        waiter->done = true;
        connection.waiting.pop_front();
        waiter->answered.notify_one();
    }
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
    write(*connection, bytes);
    connection->waiting.push_back(waiter);
    const auto deadline = std::chrono::steady_clock::now() + endpoint_.timeout;
    while (!waiter->done) {
        if (!connection->reading) {
            readOneReply(*connection, lock);
            continue;
        }
        if (!waiter->answered.wait_until(lock, deadline, [&] { return waiter->done || !connection->reading; }))
            fail(*connection, "Redis did not answer in time");
    }
    // The next waiting call reads from here on.
    if (!connection->reading && !connection->waiting.empty()) connection->waiting.front()->answered.notify_one();
    if (!waiter->error.empty()) throw RedisUnavailable(waiter->error);
    return std::move(waiter->replies);
}

}  // namespace server
