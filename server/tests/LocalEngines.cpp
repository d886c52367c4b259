/*
 * Runs a private PostgreSQL cluster and a private redis-server, each in a temporary folder holding
 * its data, logs and socket. The constructors make the folder, then start the engine and return
 * once it accepts connections; the destructors stop the engine before they remove the folder. For
 * PostgreSQL the pid is read from the postmaster's file when needed, while Redis is forked here,
 * so its pid is kept and the process must be reaped. Both can be started again in the same folder:
 * PostgreSQL keeps its data, Redis comes back empty.
 */
#include "LocalEngines.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <hiredis.h>
#include <pqxx/pqxx>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace servertest {

namespace {

const std::string kPostgresBin = "/usr/lib/postgresql/15/bin";

// Signal 0 only asks whether the process exists. The check for pid > 0 matters because kill()
// takes 0 and -1 to mean many processes, and postmasterPid() gives -1 when there is no pid.
bool processAlive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

}  // namespace

std::filesystem::path makeTempFolder(const std::string& prefix) {
    // mkdtemp writes the chosen name over the X's, so the string must be writable and afterwards
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- PostgreSQL

LocalPostgres::LocalPostgres() : folder_(makeTempFolder("lumen-pg")), asPostgresUser_(::geteuid() == 0) {
    // mkdtemp makes the folder for its owner only, so the postgres user could not enter it without
    // the chown.
    if (asPostgresUser_) {
        const passwd* user = ::getpwnam("postgres");
        if (user == nullptr) throw std::runtime_error("running as root, but there is no 'postgres' user");
        if (::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot give " + folder_.string() + " to the postgres user");
    }
    run(kPostgresBin + "/initdb -D " + (folder_ / "data").string() +
            " -A trust -U lumen -E UTF8 --locale=C --no-sync > " + (folder_ / "initdb.log").string() + " 2>&1",
        "initdb");
    start();
}

LocalPostgres::~LocalPostgres() {
    // stop() throws after 30 s, and an exception must not leave a destructor.
    try {
        stop();
    } catch (...) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Under root the command is wrapped in single quotes, so it must contain none itself; the double
// quotes in start() are fine. A failure reports both logs, and one not written yet adds nothing.
void LocalPostgres::run(const std::string& command, const std::string& what) const {
    const std::string full = asPostgresUser_ ? "runuser -u postgres -- sh -c '" + command + "'" : command;
    if (std::system(full.c_str()) != 0)
        throw std::runtime_error(what + " failed: " + full + "\n" + readText(folder_ / "initdb.log") +
                                 readText(folder_ / "postgres.log"));
}

// With -w, pg_ctl returns only when the server is ready, or fails after 30 s.
void LocalPostgres::start() {
    // Durability is not under test here; fsync off keeps the suite fast.
    run(kPostgresBin + "/pg_ctl -D " + (folder_ / "data").string() + " -w -t 30 -l " +
            (folder_ / "postgres.log").string() + " -o \"-c listen_addresses= -k " + folder_.string() +
            " -c fsync=off -c full_page_writes=off -c max_connections=200\" start > /dev/null",
        "pg_ctl start");
}

pid_t LocalPostgres::postmasterPid() const {
    std::ifstream in(folder_ / "data" / "postmaster.pid");
    long pid = -1;
    if (!(in >> pid)) return -1;
    return static_cast<pid_t>(pid);
}

bool LocalPostgres::running() const { return processAlive(postmasterPid()); }

void LocalPostgres::stop() {
    // Read once and kept: the file goes away during shutdown, and reading it again could end the
    // wait too early.
    const pid_t pid = postmasterPid();
    if (!processAlive(pid)) return;
    ::kill(pid, SIGINT);  // the postmaster's fast shutdown
    for (int i = 0; i < 3000 && processAlive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (processAlive(pid)) throw std::runtime_error("PostgreSQL did not stop within 30 s");
}

std::string LocalPostgres::connection(const std::string& database) const {
    // libpq takes a host that starts with a slash as the folder of a Unix socket.
    return "host=" + folder_.string() + " user=lumen dbname=" + database;
}

std::string LocalPostgres::createDatabase() {
    const std::string name = "lumen_test_" + std::to_string(++databases_);
    pqxx::connection admin(connection());
    // CREATE DATABASE is refused inside a transaction block.
    pqxx::nontransaction work(admin);
    work.exec0("CREATE DATABASE " + name);
    return name;
}

// ---- Redis

LocalRedis::LocalRedis() : LocalRedis(Password{}) {}

LocalRedis::LocalRedis(Password password)
    : folder_(makeTempFolder("lumen-redis")),
      socket_((folder_ / "redis.sock").string()),
      password_(std::move(password)) {
    start();
}

LocalRedis::~LocalRedis() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void LocalRedis::start() {
    // A killed server leaves its socket file behind.
    std::filesystem::remove(socket_);
    const std::string log = (folder_ / "redis.log").string();
    std::vector<std::string> args = {"redis-server",
                                     "--port",
                                     "0",
                                     "--unixsocket",
                                     socket_,
                                     "--unixsocketperm",
                                     "700",
                                     "--save",
                                     "",
                                     "--appendonly",
                                     "no",
                                     "--dir",
                                     folder_.string(),
                                     "--logfile",
                                     log};
    if (!password_.password.empty()) args.insert(args.end(), {"--requirepass", password_.password});
    if (!password_.user.empty())
        args.insert(args.end(), {"--user", password_.user, "on", ">" + password_.password, "~*", "&*", "+@all"});
    // Built before the fork, so that the child has only to call execvp. The pointers lead into
    // `args`, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::execvp("redis-server", argv.data());
        ::_exit(127);
    }
    pid_ = pid;
    // Up to 5 s. Each turn first looks whether the child has ended, as it does with 127 when the
    // program cannot be run, then tries the socket. Connecting sends no command, so it needs no
    // password.
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("redis-server ended at start (is redis-server installed?):\n" + readText(log));
        }
        if (redisContext* context = redisConnectUnix(socket_.c_str()); context != nullptr) {
            const bool ok = context->err == 0;
            redisFree(context);
            if (ok) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A destructor does not run when its constructor throws, so the child is ended and reaped
    // here.
    kill();
    throw std::runtime_error("redis-server did not open its socket within 5 s:\n" + readText(log));
}

void LocalRedis::waitUntilGone() {
    // Blocks until the child has ended and reaps it. The -1 then turns kill(), stop(), freeze()
    // and thaw() into no-ops.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

void LocalRedis::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitUntilGone();
}

// A frozen process acts on SIGTERM only after thaw(), so stop() would wait until then; kill()
// works at once.
void LocalRedis::freeze() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void LocalRedis::thaw() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void LocalRedis::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitUntilGone();
}

}  // namespace servertest
