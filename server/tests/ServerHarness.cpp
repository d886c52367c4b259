#include "ServerHarness.h"

#include <atomic>

#include "server/Crypto.h"
#include "server/Log.h"
#include "server/Migrations.h"

namespace servertest {

LocalPostgres& sharedPostgres() {
    static LocalPostgres postgres;
    return postgres;
}

LocalRedis& sharedRedis() {
    static LocalRedis redis;
    return redis;
}

std::string Answer::header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

HttpClient::HttpClient(std::string host, int port, std::optional<std::string> caFile)
    : host_(std::move(host)), port_(port), caFile_(std::move(caFile)) {}

Answer HttpClient::call(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& token) const {
    std::unique_ptr<httplib::ClientImpl> client;
    if (caFile_) {
        auto secure = std::make_unique<httplib::SSLClient>(host_, port_);
        secure->set_ca_cert_path(caFile_->c_str());
        secure->enable_server_certificate_verification(true);
        client = std::move(secure);
    } else {
        client = std::make_unique<httplib::ClientImpl>(host_, port_);
    }
    client->set_connection_timeout(5);
    client->set_read_timeout(20);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result result(nullptr, httplib::Error::Unknown);
    if (method == "GET") {
        result = client->Get(path.c_str(), headers);
    } else if (method == "DELETE") {
        result = client->Delete(path.c_str(), headers);
    } else if (method == "POST") {
        result = client->Post(path.c_str(), headers, body, "application/json");
    } else {
        result = client->Put(path.c_str(), headers, body, "application/json");
    }
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.text = result->body;
    answer.headers = result->headers;
    answer.body = nlohmann::json::parse(answer.text, nullptr, false);
    return answer;
}

server::ServerConfig testConfig(LocalPostgres& postgres, LocalRedis& redis, const std::filesystem::path& folder) {
    static std::atomic<int> prefixes{0};
    const std::string database = postgres.createDatabase();
    {
        pqxx::connection connection(postgres.connection(database));
        server::migrate(connection);
    }
    server::ServerConfig config;
    config.address = "127.0.0.1";
    config.port = 0;
    config.insecurePlainHttp = true;
    config.threads = 8;
    config.postgresConnection = postgres.connection(database);
    config.postgresPoolSize = 8;
    config.redisSocket = redis.socket();
    config.redisKeyPrefix = "test" + std::to_string(::getpid()) + "-" + std::to_string(++prefixes) + ":";
    config.argon2 = {64, 1, 1};  // a real argon2id, at a cost a test can afford
    config.addressRatePerSecond = 0;
    config.tokenRatePerSecond = 0;
    config.signInRatePerSecond = 0;
    config.logFile = (folder / "server.log").string();
    return config;
}

ServerHarness::ServerHarness(const Configure& configure) : ServerHarness(sharedPostgres(), sharedRedis(), configure) {}

ServerHarness::ServerHarness(LocalPostgres& postgres, LocalRedis& redis, const Configure& configure)
    : folder_(makeTempFolder("lumen-server-test")), config_(testConfig(postgres, redis, folder_)) {
    if (configure) configure(config_);
    server_ = std::make_unique<server::GameServer>(config_);
    server_->start();
    client_ = std::make_unique<HttpClient>("127.0.0.1", server_->port());
}

ServerHarness::~ServerHarness() {
    server_.reset();
    server::setLogFile("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

nlohmann::json ServerHarness::newPlayer(const std::string& displayName) {
    const nlohmann::json body = {{"device_id", "device-" + std::to_string(++devices_) + "-" + server::randomToken().substr(0, 16)},
                                 {"device_secret", server::randomToken()},
                                 {"display_name", displayName}};
    const Answer answer = call("POST", "/v1/auth/device", body);
    if (answer.status != 200) throw std::runtime_error("device sign-in failed: " + answer.text);
    return answer.body;
}

std::unique_ptr<pqxx::connection> ServerHarness::database() const {
    return std::make_unique<pqxx::connection>(config_.postgresConnection);
}

std::string ServerHarness::log() const { return readText(config_.logFile); }

}  // namespace servertest
