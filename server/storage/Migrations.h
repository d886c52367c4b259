#pragma once
// The schema's numbered migrations (server/migrations/NNNN_words.sql, compiled in) and the
// schema_migrations table that records which have run. `lumen-server migrate` applies the missing
// ones; the server refuses to start on a schema that is not the one it was built for. Each call
// opens a connection of its own (libpq, waiting for its answers: this runs before serving, or as
// a command of its own) and throws DatabaseUnavailable when PostgreSQL cannot be reached.
#include <string>
#include <vector>

namespace server {

struct Migration {
    int number = 0;
    std::string name;
    std::string sql;
};

const std::vector<Migration>& migrations();  // in number order
int latestSchemaVersion();

// The highest migration recorded in the database; 0 when none has run.
int appliedSchemaVersion(const std::string& connectionString);

// Applies every missing migration, each in its own transaction, holding an advisory lock so that
// two migrators never interleave. Returns the names of those applied.
std::vector<std::string> migrate(const std::string& connectionString);

// Empty when the schema is current; otherwise why the server must not start.
std::string schemaProblem(const std::string& connectionString);

}  // namespace server
