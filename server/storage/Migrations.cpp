#include "server/storage/Migrations.h"

#include <pqxx/pqxx>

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

void ensureMigrationTable(pqxx::connection& connection) {
    pqxx::work work(connection);
    work.exec0(kCreateMigrationTable);
    work.commit();
}

}  // namespace

int latestSchemaVersion() { return migrations().empty() ? 0 : migrations().back().number; }

int appliedSchemaVersion(pqxx::connection& connection) {
    pqxx::work work(connection);
    const auto exists = work.exec1(kMigrationTableExists)[0].as<bool>();
    if (!exists) return 0;
    const auto row = work.exec1(kAppliedVersion);
    return row[0].as<int>();
}

std::vector<std::string> migrate(pqxx::connection& connection) {
    ensureMigrationTable(connection);
    std::vector<std::string> applied;
    for (const Migration& migration : migrations()) {
        pqxx::work work(connection);
        work.exec_params(kLockMigrations, kMigrationLockKey);
        const auto done = work.exec_params(kMigrationApplied, migration.number);
        if (!done.empty()) continue;
        work.exec0(migration.sql);
        work.exec_params0(kRecordMigration, migration.number, migration.name);
        work.commit();
        applied.push_back(migration.name);
    }
    return applied;
}

std::string schemaProblem(pqxx::connection& connection) {
    const int applied = appliedSchemaVersion(connection);
    const int latest = latestSchemaVersion();
    if (applied == latest) return {};
    if (applied < latest)
        return "the database schema is at version " + std::to_string(applied) + " and this server needs " +
               std::to_string(latest) + ": run 'lumen-server migrate' first";
    return "the database schema is at version " + std::to_string(applied) +
           ", newer than this server's " + std::to_string(latest) + ": run a newer server";
}

}  // namespace server
