#pragma once
// A real PostgreSQL 15 and a real Redis for the server's tests, each in a temporary folder of its
// own and reached only through a Unix socket in that folder (no TCP port). PostgreSQL refuses to
// run as root, so under root its programs run as the `postgres` user, which then owns the folder.
// Both are stopped by their pid. A fixture that cannot start them fails the test: the packages
// are part of the project's dependencies (scripts/install-deps.sh).
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace servertest {

class LocalPostgres {
public:
    LocalPostgres();  // initdb and start; throws std::runtime_error with the engine's log
    ~LocalPostgres();
    LocalPostgres(const LocalPostgres&) = delete;
    LocalPostgres& operator=(const LocalPostgres&) = delete;

    // A libpq connection string for a database of this cluster.
    std::string connection(const std::string& database = "postgres") const;
    // A new empty database with a name unique in this cluster.
    std::string createDatabase();

    void start();
    void stop();  // fast shutdown by the postmaster's pid; waits until it has gone
    bool running() const;

private:
    void run(const std::string& command, const std::string& what) const;
    pid_t postmasterPid() const;

    std::filesystem::path folder_;
    bool asPostgresUser_ = false;
    int databases_ = 0;
};

class LocalRedis {
public:
    LocalRedis();  // starts redis-server on a socket; throws std::runtime_error
    // The same, signing in asked for: the default user's password (requirepass) and, with user,
    // an ACL user of its own with every right.
    struct Password {
        std::string password;
        std::string user;  // "" for requirepass alone
    };
    explicit LocalRedis(Password password);
    ~LocalRedis();
    LocalRedis(const LocalRedis&) = delete;
    LocalRedis& operator=(const LocalRedis&) = delete;

    const std::string& socket() const { return socket_; }
    void start();
    void kill();    // SIGKILL, as a crash would
    void stop();    // SIGTERM
    void freeze();  // SIGSTOP: alive, but reads and answers nothing
    void thaw();    // SIGCONT
    bool running() const { return pid_ > 0; }

private:
    void waitUntilGone();

    std::filesystem::path folder_;
    std::string socket_;
    Password password_;
    pid_t pid_ = -1;
};

// A new folder under the temporary folder, removed by the caller.
std::filesystem::path makeTempFolder(const std::string& prefix);
// The text of a file, "" when it cannot be read.
std::string readText(const std::filesystem::path& path);

}  // namespace servertest
