/*
 * Compares a database with the compiled-in list of migrations and brings it up to date, over a
 * blocking libpq session opened for each call. The version queries read the highest recorded
 * number, which schemaProblem turns into advice for the operator. Migrating walks the list in
 * order; the lock, the check, the script and its record share one transaction per migration.
 */
#include "server/storage/Migrations.h"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>

#include "server/storage/PgPipeline.h"

namespace server {

namespace {

constexpr long long kMigrationLockKey = 0x6c756d656e6d6967;  // any fixed key shared by migrators

constexpr const char* kCreateMigrationTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations ("
    " version integer PRIMARY KEY, name text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now())";
constexpr const char* kMigrationTableExists = "SELECT to_regclass('schema_migrations') IS NOT NULL";
constexpr const char* kAppliedVersion = "SELECT coalesce(max(version), 0) FROM schema_migrations";
constexpr const char* kLockMigrations = "SELECT pg_advisory_xact_lock($1)";
constexpr const char* kMigrationApplied = "SELECT 1 FROM schema_migrations WHERE version = $1";
constexpr const char* kRecordMigration = "INSERT INTO schema_migrations (version, name) VALUES ($1, $2)";

// A connection of its own that waits for each answer: the migrations run as scripts of several
// statements, which only the simple protocol takes (not the pipelines).
class Session {
public:
    explicit Session(const std::string& connectionString) : connection_(PQconnectdb(connectionString.c_str())) {
        if (PQstatus(connection_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish. The
            // destructor does not run when a constructor throws, so the connection must be freed
            // here.
            const std::string why = PQerrorMessage(connection_);
            PQfinish(connection_);
            throw DatabaseUnavailable("cannot connect to PostgreSQL: " + why);
        }
        PQsetNoticeProcessor(
            connection_, [](void*, const char*) {}, nullptr);  // "already exists, skipping"
    }
    ~Session() { PQfinish(connection_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The first row's first value of the last statement ("" without one); throws on an error.
    std::string exec(const std::string& sql, const std::vector<std::string>& parameters = {}) {
        std::vector<const char*> values;
        for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
        // A script must come without parameters: PQexec takes several statements and returns the
        // last one's result, while PQexecParams accepts a single statement.
        std::unique_ptr<PGresult, PgResultDeleter> result(
            parameters.empty() ? PQexec(connection_, sql.c_str())
                               : PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                              values.data(), nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string why = PQresultErrorMessage(result.get());
            if (PQstatus(connection_) != CONNECTION_OK) throw DatabaseUnavailable("PostgreSQL connection lost: " + why);
            throw std::runtime_error("PostgreSQL refused the schema's statement: " + why);
        }
        // A command such as BEGIN has no rows and gives "", as does a query that finds none;
        // migrate relies on this to tell a missing record from a present one.
        if (PQntuples(result.get()) == 0) return {};
        return PQgetvalue(result.get(), 0, 0);
    }

private:
    PGconn* connection_;
};

int appliedVersion(Session& session) {
    // to_regclass gives NULL for a missing table instead of an error, so a new database counts as
    // version 0 and reading the version creates nothing.
    if (session.exec(kMigrationTableExists) != "t") return 0;
    return std::stoi(session.exec(kAppliedVersion));
}

}  // namespace

int latestSchemaVersion() { return migrations().empty() ? 0 : migrations().back().number; }

int appliedSchemaVersion(const std::string& connectionString) {
    Session session(connectionString);
    return appliedVersion(session);
}

std::vector<std::string> migrate(const std::string& connectionString) {
    Session session(connectionString);
    session.exec(kCreateMigrationTable);
    std::vector<std::string> applied;
    // A failure at migration 3 leaves 1 and 2 committed, and the next run skips them and starts
    // again at 3.
    for (const Migration& migration : migrations()) {
        const std::string number = std::to_string(migration.number);
        session.exec("BEGIN");
        // The lock lasts until the transaction ends, so COMMIT and ROLLBACK both release it. The
        // check must come after it: a migrator that waited here then sees the row the other one
        // committed and skips the script.
        session.exec(kLockMigrations, {std::to_string(kMigrationLockKey)});
        if (!session.exec(kMigrationApplied, {number}).empty()) {
            session.exec("ROLLBACK");
            continue;
        }
        session.exec(migration.sql);
        // Recorded in the script's own transaction, so neither is kept without the other. If a
        // statement throws, the session closes and PostgreSQL rolls the open transaction back.
        session.exec(kRecordMigration, {number, migration.name});
        session.exec("COMMIT");
        applied.push_back(migration.name);
    }
    return applied;
}

std::string schemaProblem(const std::string& connectionString) {
    Session session(connectionString);
    const int applied = appliedVersion(session);
    const int latest = latestSchemaVersion();
    if (applied == latest) return {};
    // With 3 applied and 5 known the database is behind and migrate helps; with 6 applied and 5
    // known only a newer server fits.
    if (applied < latest)
        return "the database schema is at version " + std::to_string(applied) + " and this server needs " +
               std::to_string(latest) + ": run 'lumen-server migrate' first";
    return "the database schema is at version " + std::to_string(applied) + ", newer than this server's " +
           std::to_string(latest) + ": run a newer server";
}

}  // namespace server
