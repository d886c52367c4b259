/*
 * Sends batches of statements over one libpq connection in pipeline mode and hands the answers
 * back to the coroutines that wait for them. A run connects if needed, enqueues its statements
 * followed by a sync, and suspends until the socket's reader has collected the results. Answers
 * carry no batch identity, so batches_ must keep the order in which the syncs were sent. A lost
 * connection goes through fail, which answers the waiting batches, and a later run opens a new
 * one. The state has no lock, because it belongs to one event-loop thread.
 */
#include "server/storage/PgPipeline.h"

#include <charconv>
#include <stdexcept>

namespace server {

namespace {

std::string errorText(PGconn* connection) {
    std::string text = connection ? PQerrorMessage(connection) : "no connection";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The engine is not serving (shut down, starting up) or the connection failed: 503.
bool engineGone(const std::string& sqlstate) { return sqlstate.rfind("57P", 0) == 0 || sqlstate.rfind("08", 0) == 0; }

// Connecting and preparing wait for the engine, so this is work for the blocking threads, not the
// loop. The caller owns the connection only on return; each path that throws has finished it
// first.
PGconn* openConnection(const std::string& connectionString, const std::vector<const PgQuery*>& queries,
                       std::chrono::milliseconds lockTimeout) {
    PGconn* connection = PQconnectdb(connectionString.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        const std::string why = errorText(connection);
        PQfinish(connection);
        throw DatabaseUnavailable("cannot connect to PostgreSQL: " + why);
    }
    for (const PgQuery* query : queries) {
        // A query without a name is not prepared; enqueue sends its text each time.
        if (query->name == nullptr) continue;
        std::unique_ptr<PGresult, PgResultDeleter> prepared(
            PQprepare(connection, query->name, query->sql, query->parameters, nullptr));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
            const std::string why = PQresultErrorMessage(prepared.get());
            const char* state = PQresultErrorField(prepared.get(), PG_DIAG_SQLSTATE);
            PQfinish(connection);
            // No SQLSTATE means the failure did not come as an engine's error report, as when the
            // connection drops. A state such as 42P01, an unknown table, is a fault of the query
            // or schema, which waiting does not cure.
            if (state == nullptr || engineGone(state)) throw DatabaseUnavailable("PostgreSQL not serving: " + why);
            throw std::runtime_error(std::string("PostgreSQL cannot prepare ") + query->name + ": " + why);
        }
    }
    // A statement of a shared pipeline that waits for a row lock holds up every request behind it
    // on this loop: it gives up soon, and its request goes another way or answers 503.
    std::unique_ptr<PGresult, PgResultDeleter> set(
        PQexec(connection, ("SET lock_timeout = '" + std::to_string(lockTimeout.count()) + "ms'").c_str()));
    if (PQresultStatus(set.get()) != PGRES_COMMAND_OK) {
        const std::string why = PQresultErrorMessage(set.get());
        PQfinish(connection);
        throw DatabaseUnavailable("PostgreSQL refused the pipeline's settings: " + why);
    }
    // Comes last, because libpq refuses PQexec in pipeline mode and the steps above wait for their
    // answers.
    if (PQsetnonblocking(connection, 1) != 0 || PQenterPipelineMode(connection) != 1) {
        const std::string why = errorText(connection);
        PQfinish(connection);
        throw DatabaseUnavailable("PostgreSQL connection cannot enter pipeline mode: " + why);
    }
    return connection;
}

}  // namespace

std::string PgRows::text(int row, int column) const {
    return {PQgetvalue(result_.get(), row, column), static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

std::vector<std::uint8_t> PgRows::bytes(int row, int column) const {
    std::size_t length = 0;
    // Results are requested in text format, so a bytea arrives escaped: \x0aff decodes to the two
    // bytes 0a and ff. libpq allocates the buffer, which PQfreemem must free.
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row, column)), &length);
    if (raw == nullptr) throw std::runtime_error("PostgreSQL answered bytes that do not decode");
    std::vector<std::uint8_t> bytes(raw, raw + length);
    PQfreemem(raw);
    return bytes;
}

std::int64_t PgRows::integer(int row, int column) const {
    const char* text = PQgetvalue(result_.get(), row, column);
    const char* end = text + PQgetlength(result_.get(), row, column);
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    // The whole field must be an integer: "12" passes, "12.5" stops at the point and is refused,
    // and an SQL NULL is refused too.
    if (error != std::errc() || stop != end || null(row, column))
        throw std::runtime_error("PostgreSQL answered a number that is not one");
    return value;
}

PgPipeline::PgPipeline(asio::io_context& loop, asio::thread_pool& blocking, std::string connectionString,
                       std::vector<const PgQuery*> queries, std::chrono::milliseconds lockTimeout)
    : blocking_(blocking),
      connectionString_(std::move(connectionString)),
      queries_(std::move(queries)),
      lockTimeout_(lockTimeout),
      socket_(loop) {}

PgPipeline::~PgPipeline() { close(); }

void PgPipeline::close() {
    // Batches still waiting are answered with an error. A second close, such as the destructor's
    // after an explicit one, finds no connection and does nothing.
    if (connection_) fail("the server is stopping");
}

awaitable<void> PgPipeline::connect() {
    if (connection_) co_return;
    auto open = [this] { return openConnection(connectionString_, queries_, lockTimeout_); };
    auto adopted = [this](PGconn* opened) { adopt(opened); };
    co_await gate_.pass(blocking_, open, adopted);
    // Success is judged by connection_, which adopt sets; if it is still null, the gate's last
    // failure becomes the request's error.
    if (!connection_) throw DatabaseUnavailable(gate_.lastFailure());
}

void PgPipeline::adopt(PGconn* connection) {
    connection_ = connection;
    socket_.watch(
        PQsocket(connection_), [this] { readResults(); }, [this](const std::string& why) { fail(why); });
}

void PgPipeline::enqueue(std::vector<PgStatement> statements,
                         std::function<void(std::exception_ptr, std::vector<PgRows>)> done) {
    auto batch = std::make_shared<Batch>();
    batch->statements = statements.size();
    batch->done = std::move(done);
    // Queued before anything is sent, so that a failure below also answers this batch and its
    // coroutine does not wait forever.
    batches_.push_back(batch);
    if (!connection_) return fail(lastFailure_);  // lost while this request waited
    for (const PgStatement& statement : statements) {
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (std::size_t i = 0; i < statement.parameters.size(); ++i) {
            const auto& parameter = statement.parameters[i];
            values.push_back(parameter ? parameter->data() : nullptr);
            lengths.push_back(parameter ? static_cast<int>(parameter->size()) : 0);
            // Bit i marks parameter i as binary: a mask of 4 sends the third as raw bytes and the
            // others as text.
            formats.push_back((statement.query->binaryMask >> i) & 1U);
        }
        const int count = static_cast<int>(values.size());
        // libpq copies the parameters into its output buffer, so the arrays may go out of scope
        // before the data is flushed.
        const int sent = statement.query->name != nullptr
                             ? PQsendQueryPrepared(connection_, statement.query->name, count, values.data(),
                                                   lengths.data(), formats.data(), 0)
                             : PQsendQueryParams(connection_, statement.query->sql, count, nullptr, values.data(),
                                                 lengths.data(), formats.data(), 0);
        if (sent != 1) return fail(errorText(connection_));
    }
    // The sync bounds an error: the statements after a failed one are skipped up to here, and the
    // next batch runs normally.
    if (PQpipelineSync(connection_) != 1) return fail(errorText(connection_));
    flush();
}

awaitable<std::vector<PgRows>> PgPipeline::run(std::vector<PgStatement> statements) {
    co_await connect();
    auto send = [&](std::function<void(std::exception_ptr, std::vector<PgRows>)> resume) {
        enqueue(std::move(statements), std::move(resume));
    };
    std::vector<PgRows> rows = co_await suspendUntil<std::vector<PgRows>>(send);
    co_return rows;
}

awaitable<bool> PgPipeline::answers() {
    // Static because the statement keeps a pointer to it while the batch is in flight.
    static const PgQuery kPing{nullptr, "SELECT 1", 0};
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kPing, {}});
    try {
        const std::vector<PgRows> rows = co_await run(std::move(statements));
        co_return rows[0].integer(0, 0) == 1;
    } catch (const std::exception&) {
    }
    co_return false;
}

void PgPipeline::send(std::vector<PgStatement> statements) {
    // Nobody waits for these statements: without a connection they are dropped rather than opening
    // one, and their errors are discarded.
    if (connection_) enqueue(std::move(statements), [](std::exception_ptr, std::vector<PgRows>) {});
}

void PgPipeline::readResults() {
    if (PQconsumeInput(connection_) != 1) return fail(errorText(connection_));
    takeResults();
}

// Hands out every result that has arrived: a statement's rows (or its error), then NULL, and the
// sync at the end of each batch.
void PgPipeline::takeResults() {
    // Two statements answer as rows, NULL, rows, NULL, sync. One NULL only ends a statement, so
    // the loop reads on; a second in a row means there is nothing more to take.
    int nullsInARow = 0;
    while (connection_ && !batches_.empty() && PQisBusy(connection_) == 0) {
        PGresult* result = PQgetResult(connection_);
        if (result == nullptr) {
            if (++nullsInARow > 1) return;  // nothing further has arrived
            continue;
        }
        nullsInARow = 0;
        const std::shared_ptr<Batch> batch = batches_.front();
        switch (PQresultStatus(result)) {
            case PGRES_PIPELINE_SYNC:
                PQclear(result);
                // Removed before finish runs the callback, so a fail or enqueue from there does
                // not meet this batch again; the local shared_ptr keeps it alive.
                batches_.pop_front();
                // Three statements with two results and no error would shift the rows a caller
                // finds by index, so the batch fails instead.
                if (!batch->error && batch->rows.size() != batch->statements)
                    batch->error = std::make_exception_ptr(std::runtime_error("PostgreSQL answered a batch short"));
                finish(batch);
                break;
            case PGRES_TUPLES_OK:
            case PGRES_COMMAND_OK: batch->rows.emplace_back(result); break;
            // A statement skipped after an earlier one failed; the batch already holds that first
            // error.
            case PGRES_PIPELINE_ABORTED: PQclear(result); break;
            default: {
                const char* field = PQresultErrorField(result, PG_DIAG_SQLSTATE);
                const std::string state = field ? field : "";
                std::string message = PQresultErrorMessage(result);
                PQclear(result);
                if (engineGone(state)) return fail("PostgreSQL not serving: " + message);
                if (!batch->error) batch->error = std::make_exception_ptr(PgStatementError(state, message));
            }
        }
    }
}

void PgPipeline::flush() {
    socket_.flushWith([this] {
        // PQflush gives 1 while data is left, 0 when all is sent and -1 on failure, so true asks
        // for another round.
        const int left = connection_ ? PQflush(connection_) : 0;
        if (left < 0) fail(errorText(connection_));
        return left == 1;
    });
}

void PgPipeline::fail(const std::string& why) {
    lastFailure_ = "PostgreSQL connection lost: " + why;
    if (connection_) {
        socket_.release();  // libpq closes its socket itself
        PQfinish(connection_);
        connection_ = nullptr;
    }
    // The connection is already null and the list is swapped out before callbacks run, so one that
    // enqueues or closes cannot disturb this walk.
    for (const std::shared_ptr<Batch>& batch : std::exchange(batches_, {})) {
        batch->error = std::make_exception_ptr(DatabaseUnavailable(lastFailure_));
        finish(batch);
    }
}

void PgPipeline::finish(const std::shared_ptr<Batch>& batch) {
    if (!batch->done) return;
    // Moved out before the call, so a batch is answered at most once.
    const auto done = std::move(batch->done);
    batch->done = nullptr;
    done(batch->error, std::move(batch->rows));
}

}  // namespace server
