#include "ServerHarness.h"

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "server/support/Crypto.h"
#include "server/support/Log.h"
#include "server/storage/Migrations.h"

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
        result = body.empty() ? client->Delete(path.c_str(), headers)
                              : client->Delete(path.c_str(), headers, body, "application/json");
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

Certificate selfSignedCertificate(const std::filesystem::path& folder) {
    Certificate made{(folder / "cert.pem").string(), (folder / "key.pem").string()};
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 "
        "-keyout " +
        made.keyFile + " -out " + made.certificateFile + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl cannot make a certificate");
    return made;
}

server::ServerConfig testConfig(LocalPostgres& postgres, LocalRedis& redis, const std::filesystem::path& folder) {
    static std::atomic<int> prefixes{0};
    const std::string database = postgres.createDatabase();
    server::migrate(postgres.connection(database));
    server::ServerConfig config;
    config.address = "127.0.0.1";
    config.port = 0;
    config.metricsPort = 0;
    config.insecurePlainHttp = true;
    config.threads = 2;
    config.postgresConnection = postgres.connection(database);
    config.postgresPoolSize = 8;
    config.redisSocket = redis.socket();
    config.redisKeyPrefix = "test" + std::to_string(::getpid()) + "-" + std::to_string(++prefixes) + ":";
    config.argon2 = {64, 1, 1};  // a real argon2id, at a cost a test can afford
    config.addressRatePerSecond = 0;
    config.tokenRatePerSecond = 0;
    config.signInRatePerSecond = 0;
    config.deviceSignInAddressRatePerSecond = 0;
    config.logFile = (folder / "server.log").string();
    config.stagesFolder = LUMEN_SOURCE_DIR "/assets";
    // Boards of posted scores, as most tests need them; the tests of verified stars ask for those.
    for (server::BoardDefinition& board : config.boards) board.stars.clear();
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
    server::setLogLevel(server::LogLevel::Info);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

nlohmann::json ServerHarness::newPlayer(const std::string& displayName) {
    const nlohmann::json body = {
        {"device_id", "device-" + std::to_string(++devices_) + "-" + server::randomToken().substr(0, 16)},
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

Answer ServerHarness::metrics() const {
    return HttpClient(config_.metricsAddress, server_->metricsPort()).call("GET", "/metrics");
}

}  // namespace servertest

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace servertest {

namespace {

std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

}  // namespace

std::string tomlOf(const server::ServerConfig& config) {
    std::ostringstream out;
    out << "[http]\naddress = " << quoted(config.address) << "\nport = " << config.port
        << "\nthreads = " << config.threads << "\nmax_threads = " << config.maxThreads
        << "\ninsecure_plain_http = " << (config.insecurePlainHttp ? "true" : "false")
        << "\n[postgres]\nconnection = " << quoted(config.postgresConnection)
        << "\npool_size = " << config.postgresPoolSize << "\n[redis]\nsocket = " << quoted(config.redisSocket)
        << "\nuser = " << quoted(config.redisUser) << "\npassword = " << quoted(config.redisPassword)
        << "\nkey_prefix = " << quoted(config.redisKeyPrefix)
        << "\n[limits]\naddress_rate = 0\ntoken_rate = 0\nsignin_rate = 0\ndevice_signin_address_rate = 0\n[passwords]\nargon2_memory_kib = "
        << config.argon2.memoryKiB << "\nargon2_iterations = " << config.argon2.iterations
        << "\n[stages]\nfolder = " << quoted(config.stagesFolder)
        << "\n[metrics]\naddress = " << quoted(config.metricsAddress) << "\nport = " << config.metricsPort
        << "\n[log]\nfile = " << quoted(config.logFile) << "\nlevel = " << quoted(config.logLevel)
        << "\naccess_sample = " << config.accessLogSample << "\n";
    return out.str();
}

ServerProcess::ServerProcess(const server::ServerConfig& config, const std::filesystem::path& folder) {
    const std::string configFile = (folder / "lumen-server.toml").string();
    std::ofstream(configFile) << tomlOf(config);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(LUMEN_SERVER_BINARY, LUMEN_SERVER_BINARY, "--config", configFile.c_str(), "serve",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    const std::string prefix = "listening on port ";
    if (line.rfind(prefix, 0) != 0) {
        waitForExit();
        throw std::runtime_error("lumen-server did not start: '" + line + "'\n" + readText(config.logFile));
    }
    port_ = std::stoi(line.substr(prefix.size()));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        signal(SIGKILL);
        waitForExit();
    }
}

void ServerProcess::signal(int number) const {
    if (pid_ > 0) ::kill(pid_, number);
}

int ServerProcess::waitForExit() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace servertest
