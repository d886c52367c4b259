#pragma once
// The schema's numbered migrations (server/migrations/NNNN_words.sql, compiled in) and the
// schema_migrations table that records which have run. `lumen-server migrate` applies the missing
// ones; the server refuses to start on a schema that is not the one it was built for.
#include <string>
#include <vector>

#include <pqxx/connection>


namespace server {

struct Migration {
    int number = 0;
    std::string name;
    std::string sql;
};

const std::vector<Migration>& migrations();  // in number order
int latestSchemaVersion();

// The highest migration recorded in the database; 0 when none has run.
int appliedSchemaVersion(pqxx::connection& connection);

// Applies every missing migration, each in its own transaction, holding an advisory lock so that
// two migrators never interleave. Returns the names of those applied.
std::vector<std::string> migrate(pqxx::connection& connection);

// Empty when the schema is current; otherwise why the server must not start.
std::string schemaProblem(pqxx::connection& connection);

}  // namespace server
