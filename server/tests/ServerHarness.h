#pragma once
// A lumen-server running in the test's process on a fresh database of a real PostgreSQL and a key
// prefix of its own in a real Redis, answering plain HTTP on loopback; and a client for it.
#include <httplib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "LocalEngines.h"
#include "server/GameServer.h"
#include "server/support/ServerConfig.h"

namespace servertest {

// The engines shared by the tests of one test process, started on first use.
LocalPostgres& sharedPostgres();
LocalRedis& sharedRedis();

struct Answer {
    int status = 0;  // 0: no answer (connection failed)
    nlohmann::json body;
    std::string text;
    std::string header(const std::string& name) const;
    httplib::Headers headers;
};

class HttpClient {
public:
    HttpClient(std::string host, int port, std::optional<std::string> caFile = std::nullopt);
    Answer call(const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& token = "") const;
    Answer call(const std::string& method, const std::string& path, const nlohmann::json& body,
                const std::string& token = "") const {
        return call(method, path, body.dump(), token);
    }

private:
    std::string host_;
    int port_;
    std::optional<std::string> caFile_;
};

// A self-signed certificate for 127.0.0.1 and its key, made by openssl in folder.
struct Certificate {
    std::string certificateFile;
    std::string keyFile;
};
Certificate selfSignedCertificate(const std::filesystem::path& folder);

// A migrated database of its own on the given cluster, and a configuration that reaches it.
server::ServerConfig testConfig(LocalPostgres& postgres, LocalRedis& redis, const std::filesystem::path& folder);

class ServerHarness {
public:
    using Configure = std::function<void(server::ServerConfig&)>;
    explicit ServerHarness(const Configure& configure = {});
    ServerHarness(LocalPostgres& postgres, LocalRedis& redis, const Configure& configure = {});
    ~ServerHarness();

    const server::ServerConfig& config() const { return config_; }
    server::GameServer& server() { return *server_; }
    const HttpClient& client() const { return *client_; }
    Answer call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr,
                const std::string& token = "") const {
        return client_->call(method, path, body.is_null() ? std::string() : body.dump(), token);
    }
    // A new device account; returns its session answer (token, account_id, display_name).
    nlohmann::json newPlayer(const std::string& displayName);
    std::unique_ptr<pqxx::connection> database() const;
    std::string log() const;
    // GET /metrics from the metrics listener.
    Answer metrics() const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    server::ServerConfig config_;
    std::unique_ptr<server::GameServer> server_;
    std::unique_ptr<HttpClient> client_;
    int devices_ = 0;
};

}  // namespace servertest

namespace servertest {

// The lumen-server program in a process of its own, serving plain HTTP on a free loopback port.
class ServerProcess {
public:
    // Writes config as a TOML file in folder and starts `lumen-server serve` on it.
    ServerProcess(const server::ServerConfig& config, const std::filesystem::path& folder);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    void signal(int number) const;
    int waitForExit();  // the exit status, or 128 + the signal that ended it

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

std::string tomlOf(const server::ServerConfig& config);

}  // namespace servertest
