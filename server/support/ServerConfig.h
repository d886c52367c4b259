#pragma once
// The server's TOML configuration (see server/lumen-server.toml for every key with its default).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/support/Crypto.h"
#include "server/support/PasswordPool.h"
#include "server/support/GuessLimitSettings.h"

namespace server {

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct BoardDefinition {
    std::string id;
    std::int64_t maxScore = 0;  // posts above it are refused
    // "S" or "B": the board holds each player's sum of verified stars of that stage set, raised
    // only by replayed lines of play (a plain score post is refused); "" for a board of posts.
    std::string stars;
    // The board holds each player's best verified endless run, raised only by runs the server
    // replayed from the seed it issued (a plain score post is refused).
    bool runs = false;
};

// True for an IPv4 or IPv6 address in its textual form.
bool validIpAddress(const std::string& text);
// True for an address of 127.0.0.0/8 or ::1.
bool loopbackAddress(const std::string& text);

struct ServerConfig {
    // [http]
    std::string address = "0.0.0.0";  // a name in the file is resolved to its address when read
    int port = 8443;
    int threads = 4;                     // event loops: each serves any number of connections
    int maxThreads = 32;                 // for the work that blocks (opening connections)
    bool reusePort = false;              // several processes may listen on the same port
    bool insecurePlainHttp = false;      // plain HTTP, allowed only on a loopback address
    int maxConnectionsPerAddress = 256;  // open at once from one address (an IPv6 /64)
    int maxConnections = 0;              // in all; 0: the descriptor limit less a reserve
    int handshakeSeconds = 3;            // for a TLS handshake
    // A request's head and body (and the answer's write) must move at this many bytes a second
    // at least, on average, once the grace is spent: a slow line is served, a trickle cut.
    int readGraceSeconds = 10;
    int minimumBytesPerSecond = 1024;
    // The addresses of the proxies in front of the server: only a request from one of them has
    // its client address taken from X-Forwarded-For.
    std::vector<std::string> trustedProxies;
    // [tls]
    std::string certificateFile;
    std::string privateKeyFile;
    // [postgres]
    std::string postgresConnection = "dbname=lumen";
    int postgresPoolSize = 16;  // lent for transactions and long reads, shared out among the loops
    // [redis]
    std::string redisSocket;  // a Unix socket; when empty, redisHost and redisPort
    std::string redisHost = "127.0.0.1";
    int redisPort = 6379;
    // AUTH after connecting when redisPassword is set: with redisUser, as that ACL user (Redis 6
    // or later); without, as the default user of a Redis with requirepass.
    std::string redisUser;
    std::string redisPassword;
    std::string redisKeyPrefix = "lumen:";
    int redisTimeoutMs = 250;
    // [sessions]
    std::int64_t sessionLifetimeSeconds = 30LL * 24 * 3600;
    int maxSessionsPerAccount = 20;          // the oldest go when a sign-in opens one more
    std::int64_t recentSignInSeconds = 300;  // a session this young stands for the current password
    // [limits]: token buckets; a rate of 0 turns the limit off
    double addressRatePerSecond = 100;
    double addressBurst = 200;
    double tokenRatePerSecond = 30;
    double tokenBurst = 60;
    // Sign-in attempts: a device sign-in per installation (its device id behind its address), a
    // password sign-in per address.
    double signInRatePerSecond = 0.5;
    double signInBurst = 20;
    // Device sign-ins per address, every installation behind it together: room for a household or
    // a school behind one NAT, while an address that makes up fresh device ids stays bounded.
    double deviceSignInAddressRatePerSecond = 2;
    double deviceSignInAddressBurst = 100;
    bool sharedRateLimits = true;    // the buckets in Redis, shared by every process
    GuessLimitSettings guessLimits;  // wrong passwords per account, whatever the address
    // [passwords]
    Argon2Cost argon2;
    PasswordPoolSettings passwordPool;
    // [realtime]: the JSON document whose top-level keys GET /v1/db/KEY.json serves (ZQVersion)
    std::string realtimeDocument;
    // [stages]: the folder holding the game's stage files, BeadListData_S.xml and BeadListData_B.xml,
    // on which lines of play are replayed
    std::string stagesFolder = "/usr/share/lumen-server/stages";
    // [metrics]: GET /metrics, in plain HTTP on a listener of its own; an empty address: none
    std::string metricsAddress = "127.0.0.1";
    int metricsPort = 9464;
    // [log]
    std::string logFile;            // empty: standard error
    std::string logLevel = "info";  // "info", "warning" or "error": lines below it are dropped
    int accessLogSample = 0;        // one request in this many gets a line of its own; 0: none
    // [[boards]]
    std::vector<BoardDefinition> boards = defaultBoards();

    static std::vector<BoardDefinition> defaultBoards();
    // Throws ConfigError naming the file, the key and what is wrong.
    static ServerConfig load(const std::string& path);
    static ServerConfig parse(const std::string& text, const std::string& sourceName);
    // Empty when the settings can serve; otherwise why not.
    std::string problem() const;
};

}  // namespace server
