#pragma once
// One lumen-server process: its HTTP(S) listener and its metrics listener, with the PostgreSQL and Redis connections of each event loop. It
// refuses to start on a schema other than the one it was built for. stop() ends it gracefully:
// it stops accepting, lets the requests in flight finish, then returns from wait().
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "server/support/AsioSupport.h"
#include "server/support/ServerConfig.h"

namespace server {

class Accounts;
class Api;
class DailyBoards;
class HttpFront;
class Leaderboards;
class Metrics;
class MetricsRoute;
class RankCache;
class StageBook;
class StageResults;
class EndlessRuns;

struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class GameServer {
public:
    // Checks the settings and the schema and binds the port (0: any free port); throws StartError.
    explicit GameServer(ServerConfig config);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    int port() const { return port_; }
    // The metrics listener's port (0 when metrics.address is empty: none).
    int metricsPort() const { return metricsPort_; }
    // Connections closed as soon as accepted: past an address's cap or the total, or out of descriptors.
    std::uint64_t refusedConnections() const;
    bool tls() const { return !config_.insecurePlainHttp; }

    void start();  // serves on threads of its own
    void stop();   // safe from any thread, more than once
    void wait();   // until the listener has ended and the requests in flight have finished

    Metrics& metrics() { return *metrics_; }

private:
    ServerConfig config_;
    std::unique_ptr<RankCache> cache_;
    std::unique_ptr<Metrics> metrics_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Leaderboards> boards_;
    std::unique_ptr<StageBook> stageBook_;  // the shipped stages, on which lines are replayed
    std::unique_ptr<StageResults> stageResults_;
    std::unique_ptr<EndlessRuns> endlessRuns_;
    std::unique_ptr<asio::thread_pool> blocking_;  // what blocks: password hashes, opening connections
    std::unique_ptr<DailyBoards> daily_;           // the daily board's results (its boards computed on blocking_)
    std::unique_ptr<Api> api_;
    std::unique_ptr<HttpFront> http_;
    std::unique_ptr<MetricsRoute> metricsRoute_;
    std::unique_ptr<HttpFront> metricsHttp_;  // GET /metrics, apart from the public port
    bool started_ = false;
    int port_ = 0;
    int metricsPort_ = 0;
};

}  // namespace server
