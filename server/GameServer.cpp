#include "server/GameServer.h"

#include <csignal>
#include <fstream>
#include <sstream>

#include "server/domain/Accounts.h"
#include "server/domain/DailyBoards.h"
#include "server/transport/Api.h"
#include "server/storage/PgPipeline.h"
#include "server/transport/HttpFront.h"
#include "server/transport/MetricsRoute.h"
#include "server/support/JsonBody.h"
#include "server/domain/Leaderboards.h"
#include "server/support/Log.h"
#include "server/support/Metrics.h"
#include "server/storage/Migrations.h"
#include "server/storage/RankCache.h"
#include "server/domain/StageBook.h"
#include "server/domain/StageResults.h"
#include "server/domain/EndlessRuns.h"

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
    // A peer gone mid-write (a client, a killed Redis) is an error on that write, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!setLogFile(config_.logFile)) throw StartError("log.file " + config_.logFile + " cannot be opened");
    setLogLevel(logLevelNamed(config_.logLevel).value_or(LogLevel::Info));
    if (const std::string problem = config_.problem(); !problem.empty()) throw StartError(problem);
    try {
        const std::string problem = schemaProblem(config_.postgresConnection);
        if (!problem.empty()) throw StartError(problem);
    } catch (const DatabaseUnavailable& e) {
        throw StartError(e.what());
    }
    try {
        stageBook_ = std::make_unique<StageBook>(config_.stagesFolder);
    } catch (const StageBookError& e) {
        throw StartError(std::string(e.what()) + " (stages.folder)");
    }
    cache_ = std::make_unique<RankCache>(config_.redisKeyPrefix, boardIds(config_.boards));
    metrics_ = std::make_unique<Metrics>();
    accounts_ = std::make_unique<Accounts>(config_);
    boards_ = std::make_unique<Leaderboards>(*cache_, *metrics_, config_.boards);
    stageResults_ = std::make_unique<StageResults>(*stageBook_, *boards_, *metrics_);
    endlessRuns_ = std::make_unique<EndlessRuns>(*boards_, *metrics_);
    blocking_ = std::make_unique<asio::thread_pool>(static_cast<std::size_t>(config_.maxThreads));
    daily_ = std::make_unique<DailyBoards>(*blocking_, *metrics_);
    api_ = std::make_unique<Api>(
        config_, ApiServices{*cache_, *metrics_, *accounts_, *boards_, *stageResults_, *daily_, *endlessRuns_,
                             *blocking_, readRealtimeDocument(config_.realtimeDocument)});
    HttpFrontSettings settings;
    settings.address = config_.address;
    settings.port = config_.port;
    settings.loops = config_.threads;
    settings.reusePort = config_.reusePort;
    settings.maxConnectionsPerAddress = config_.maxConnectionsPerAddress;
    settings.maxConnections = config_.maxConnections;
    settings.handshakeSeconds = std::max(1, config_.handshakeSeconds);
    settings.readGraceSeconds = config_.readGraceSeconds;
    settings.minimumBytesPerSecond = config_.minimumBytesPerSecond;
    if (!config_.insecurePlainHttp) {
        settings.certificateFile = config_.certificateFile;
        settings.privateKeyFile = config_.privateKeyFile;
    }
    try {
        http_ = std::make_unique<HttpFront>(settings, *api_);
    } catch (const std::runtime_error& e) {
        throw StartError(e.what());
    }
    api_->attach(*http_);
    port_ = http_->port();
    if (!config_.metricsAddress.empty()) {
        metricsRoute_ = std::make_unique<MetricsRoute>(*metrics_);
        HttpFrontSettings metricsSettings;
        metricsSettings.address = config_.metricsAddress;
        metricsSettings.port = config_.metricsPort;
        metricsSettings.reusePort = config_.reusePort;
        metricsSettings.maxConnectionsPerAddress = 16;
        metricsSettings.maxConnections = 64;
        try {
            metricsHttp_ = std::make_unique<HttpFront>(metricsSettings, *metricsRoute_);
        } catch (const std::runtime_error& e) {
            throw StartError(std::string(e.what()) + " (metrics.address, metrics.port)");
        }
        metricsPort_ = metricsHttp_->port();
    }
}

GameServer::~GameServer() {
    stop();
    wait();
    api_.reset();  // its pipelines belong to the front's loops, which end with the front
}

std::uint64_t GameServer::refusedConnections() const { return http_ ? http_->refusedConnections() : 0; }

void GameServer::start() {
    logInfo(std::string("lumen-server serving ") + (tls() ? "https" : "plain http") + " on " + config_.address + ":" +
            std::to_string(port_) + " with " + std::to_string(config_.threads) + " event loops and " +
            std::to_string(config_.maxThreads) + " blocking threads");
    if (metricsHttp_) logInfo("metrics served on " + config_.metricsAddress + ":" + std::to_string(metricsPort_));
    started_ = true;
    if (metricsHttp_) metricsHttp_->start();
    http_->start();
}

void GameServer::stop() {
    if (http_) http_->stop();
    if (metricsHttp_) metricsHttp_->stop();
}

void GameServer::wait() {
    if (!started_) return;
    http_->wait();
    if (metricsHttp_) {
        metricsHttp_->stop();  // the public listener can end on its own
        metricsHttp_->wait();
    }
    blocking_->join();
    started_ = false;
    logInfo("lumen-server stopped: the requests in flight have finished");
}

}  // namespace server
