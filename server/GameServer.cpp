#include "server/GameServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>

#include "server/Accounts.h"
#include "server/Api.h"
#include "server/ConnectionThreads.h"
#include "server/Database.h"
#include "server/JsonBody.h"
#include "server/Leaderboards.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Migrations.h"
#include "server/RankCache.h"
#include "server/SlotStore.h"

namespace server {

namespace {

constexpr std::size_t kMaxRealtimeDocument = 1 << 20;

nlohmann::json readRealtimeDocument(const std::string& path) {
    if (path.empty()) return nlohmann::json::object();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw StartError("realtime.document " + path + " cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().size() > kMaxRealtimeDocument) throw StartError("realtime.document " + path + " is above 1 MiB");
    try {
        return parseBody(text.str(), 32);
    } catch (const BadRequest& e) {
        throw StartError("realtime.document " + path + ": " + e.what());
    }
}

std::vector<std::string> boardIds(const std::vector<BoardDefinition>& boards) {
    std::vector<std::string> ids;
    for (const BoardDefinition& board : boards) ids.push_back(board.id);
    return ids;
}

}  // namespace

GameServer::GameServer(ServerConfig config) : config_(std::move(config)) {
    if (!setLogFile(config_.logFile)) throw StartError("log.file " + config_.logFile + " cannot be opened");
    if (const std::string problem = config_.problem(); !problem.empty()) throw StartError(problem);
    pool_ = std::make_unique<ConnectionPool>(config_.postgresConnection, config_.postgresPoolSize);
    try {
        const std::string problem =
            pool_->with([](pqxx::connection& connection) { return schemaProblem(connection); });
        if (!problem.empty()) throw StartError(problem);
    } catch (const DatabaseUnavailable& e) {
        throw StartError(e.what());
    }
    RedisEndpoint endpoint{config_.redisSocket, config_.redisHost, config_.redisPort,
                           std::chrono::milliseconds(config_.redisTimeoutMs)};
    cache_ = std::make_unique<RankCache>(endpoint, config_.redisKeyPrefix, boardIds(config_.boards));
    metrics_ = std::make_unique<Metrics>();
    accounts_ = std::make_unique<Accounts>(*pool_, config_);
    slots_ = std::make_unique<SlotStore>(*pool_);
    boards_ = std::make_unique<Leaderboards>(*pool_, *cache_, *metrics_, config_.boards);
    api_ = std::make_unique<Api>(config_, ApiServices{*pool_, *cache_, *metrics_, *accounts_, *slots_, *boards_,
                                                      readRealtimeDocument(config_.realtimeDocument)});

    if (config_.insecurePlainHttp) {
        http_ = std::make_unique<httplib::Server>();
    } else {
        auto secure = std::make_unique<httplib::SSLServer>(config_.certificateFile.c_str(), config_.privateKeyFile.c_str());
        if (!secure->is_valid())
            throw StartError("the TLS certificate " + config_.certificateFile + " or its key " + config_.privateKeyFile +
                             " cannot be loaded");
        http_ = std::move(secure);
    }
    const auto kept = static_cast<std::size_t>(config_.threads);
    const auto most = static_cast<std::size_t>(config_.maxThreads);
    http_->new_task_queue = [kept, most] { return new ConnectionThreads(kept, most); };
    http_->set_payload_max_length(api_->largestBody());
    http_->set_keep_alive_timeout(5);
    // A keep-alive connection holds its thread; at cpp-httplib's default of 5 requests a
    // connection, a busy client would reconnect every 5 requests.
    http_->set_keep_alive_max_count(1000);
    http_->set_read_timeout(10);
    http_->set_write_timeout(10);
    const bool reusePort = config_.reusePort;
    http_->set_socket_options([reusePort](socket_t socket) {
        int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Accepted sockets inherit it: a reply written as headers then body must not wait for
        // the client's delayed ACK (40 ms per request under Nagle).
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (reusePort) setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    });
    api_->install(*http_);
    port_ = config_.port == 0 ? http_->bind_to_any_port(config_.address) : config_.port;
    if (config_.port != 0 && !http_->bind_to_port(config_.address, config_.port)) port_ = -1;
    if (port_ < 0) throw StartError("cannot listen on " + config_.address + ":" + std::to_string(config_.port));
}

GameServer::~GameServer() {
    stop();
    wait();
}

void GameServer::start() {
    logInfo(std::string("lumen-server serving ") + (tls() ? "https" : "plain http") + " on " + config_.address + ":" +
            std::to_string(port_) + " with " + std::to_string(config_.threads) + " threads");
    listener_ = std::thread([this] { http_->listen_after_bind(); });
}

void GameServer::stop() {
    if (http_) http_->stop();
}

void GameServer::wait() {
    if (listener_.joinable()) {
        listener_.join();
        logInfo("lumen-server stopped: the requests in flight have finished");
    }
}

}  // namespace server
