#pragma once
// One PostgreSQL connection in libpq's pipeline mode: the server's one way to PostgreSQL. Each
// event loop has one shared by all its requests, and a few more lent to one request at a time
// (PgTransactions) for what runs in a transaction of its own or may take long. A request sends its statements at once, closed by a sync, so they run as one implicit
// transaction and the next request's statements follow on the wire without waiting for its
// results: PostgreSQL reads several requests per wake-up and the thread never blocks. Statements
// are prepared once per connection, by name.
//
// A lost connection fails every request in flight with DatabaseUnavailable (503) and is opened
// again, on the blocking threads, by the next request (the requests that come while it opens
// wait for it), so service resumes as soon as PostgreSQL is back.
#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/support/AsioSupport.h"
#include "server/storage/WatchedSocket.h"

namespace server {

// PostgreSQL cannot be reached or dropped the connection: the request gets 503.
struct DatabaseUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A statement the pipelines prepare on every connection (one without a name is sent unprepared).
// Parameters are text, except those marked binary (bytea); results are text.
struct PgQuery {
    const char* name;
    const char* sql;
    int parameters;
    unsigned binaryMask = 0;  // bit i: parameter i is sent as binary
};

struct PgResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};

// One statement's rows.
class PgRows {
public:
    explicit PgRows(PGresult* result) : result_(result) {}
    int size() const { return PQntuples(result_.get()); }
    bool empty() const { return size() == 0; }
    bool null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    std::string text(int row, int column) const;
    std::int64_t integer(int row, int column) const;             // throws std::runtime_error when not one
    std::vector<std::uint8_t> bytes(int row, int column) const;  // a bytea column

private:
    std::unique_ptr<PGresult, PgResultDeleter> result_;
};

// A statement of a batch: its query and its parameters (nullopt for NULL).
struct PgStatement {
    const PgQuery* query;
    std::vector<std::optional<std::string>> parameters;
};

// PostgreSQL refused a statement (its SQLSTATE and message); the batch's transaction was rolled back.
struct PgStatementError : std::runtime_error {
    PgStatementError(std::string state, const std::string& message)
        : std::runtime_error(message), sqlstate(std::move(state)) {}
    std::string sqlstate;
    bool lockTimedOut() const { return sqlstate == "55P03"; }
    bool uniqueViolation() const { return sqlstate == "23505"; }
    bool badText() const { return sqlstate.rfind("22", 0) == 0; }  // data the database refuses (not UTF-8?)
};

// How long a pipeline's statement waits for a row lock before it fails with lockTimedOut().
inline constexpr std::chrono::milliseconds kLockTimeout{500};

class PgPipeline {
public:
    // queries: every statement this pipeline runs (prepared on each connection). A lock timeout of
    // zero lets a statement wait for a row lock as long as it takes.
    PgPipeline(asio::io_context& loop, asio::thread_pool& blocking, std::string connectionString,
               std::vector<const PgQuery*> queries, std::chrono::milliseconds lockTimeout = kLockTimeout);
    ~PgPipeline();
    PgPipeline(const PgPipeline&) = delete;
    PgPipeline& operator=(const PgPipeline&) = delete;

    // Runs the statements as one transaction and gives each one's rows, in order. Throws
    // DatabaseUnavailable when PostgreSQL cannot be reached or the connection is lost, and
    // PgStatementError when PostgreSQL refused a statement. Runs on the loop's thread only.
    awaitable<std::vector<PgRows>> run(std::vector<PgStatement> statements);
    // Sends the statements behind those in flight, with nothing waiting for their results.
    void send(std::vector<PgStatement> statements);
    // True when PostgreSQL answers a trivial statement now.
    awaitable<bool> answers();

    // Closes the connection (the requests in flight fail); the loop may then end.
    void close();

private:
    struct Batch {
        std::size_t statements = 0;
        std::vector<PgRows> rows;
        std::exception_ptr error;
        bool current = false;  // the statement at rows.size() has given its result
        std::function<void(std::exception_ptr, std::vector<PgRows>)> done;
    };
    using Batches = std::deque<std::shared_ptr<Batch>>;

    void enqueue(std::vector<PgStatement> statements,
                 std::function<void(std::exception_ptr, std::vector<PgRows>)> done);
    awaitable<void> connect();
    void adopt(PGconn* connection);
    void readResults();
    void takeResults();
    void flush();
    void fail(const std::string& why);
    static void finish(const std::shared_ptr<Batch>& batch);

    asio::thread_pool& blocking_;
    std::string connectionString_;
    std::vector<const PgQuery*> queries_;
    std::chrono::milliseconds lockTimeout_;
    PGconn* connection_ = nullptr;
    WatchedSocket socket_;
    ConnectGate gate_;
    std::string lastFailure_ = "PostgreSQL is not connected";
    Batches batches_;  // sent, in the order their results come
};

}  // namespace server
