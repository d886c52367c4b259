#include "services/RealtimeDatabase.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "services/CompletionQueue.h"
#include "services/ServiceFaults.h"

namespace services {

namespace {

constexpr const char* kFileScheme = "file://";
constexpr const char* kHttpScheme = "http://";
constexpr const char* kHttpsScheme = "https://";

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

DatabaseReadResult failure(const std::string& key, std::string error) {
    DatabaseReadResult result;
    result.error = std::move(error);
    result.snapshot.key = key;
    return result;
}

// The value under key in a parsed document; a missing key or null reads as no value.
DatabaseReadResult snapshotOf(const std::string& key, const nlohmann::json& value) {
    DatabaseReadResult result;
    result.ok = true;
    result.snapshot.key = key;
    result.snapshot.exists = !value.is_null() && !value.is_discarded();
    if (result.snapshot.exists) result.snapshot.value = value;
    return result;
}

DatabaseReadResult readFile(const std::string& url, const std::string& installedDataPath, const std::string& key) {
    std::filesystem::path path = url.substr(std::string(kFileScheme).size());
    if (path.is_relative()) path = std::filesystem::path(installedDataPath) / path;
    std::ifstream in(path, std::ios::binary);
    if (!in) return failure(key, "cannot open database document " + path.string());
    std::string text;
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > RealtimeDatabase::kMaxDocumentBytes)
            return failure(key, "database document " + path.string() + " is larger than " +
                                    std::to_string(RealtimeDatabase::kMaxDocumentBytes) + " bytes");
    }
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return failure(key, "database document " + path.string() + " is not JSON");
    if (!document.is_object()) return snapshotOf(key, nullptr);
    const auto it = document.find(key);
    return snapshotOf(key, it == document.end() ? nlohmann::json(nullptr) : *it);
}

DatabaseReadResult readHttp(const std::string& url, const std::string& key, std::chrono::milliseconds timeout) {
    // http(s)://host[:port][/base]
    const std::string scheme = startsWith(url, kHttpsScheme) ? kHttpsScheme : kHttpScheme;
    const std::string rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    const std::string hostPort = rest.substr(0, slash);
    std::string base = slash == std::string::npos ? std::string() : rest.substr(slash);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (hostPort.empty()) return failure(key, "database address " + url + " names no host");

    httplib::Client client(scheme + hostPort);
    const auto seconds = static_cast<time_t>(timeout.count() / 1000);
    const auto micros = static_cast<time_t>((timeout.count() % 1000) * 1000);
    client.set_connection_timeout(seconds, micros);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);

    std::string body;
    bool tooLarge = false;
    const auto response = client.Get((base + "/" + key + ".json").c_str(), [&](const char* data, size_t length) {
        if (body.size() + length > RealtimeDatabase::kMaxDocumentBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (tooLarge) return failure(key, "database reply is larger than " +
                                          std::to_string(RealtimeDatabase::kMaxDocumentBytes) + " bytes");
    if (!response) return failure(key, "database request failed: " + httplib::to_string(response.error()));
    if (response->status != 200)
        return failure(key, "database replied with status " + std::to_string(response->status));
    const nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded()) return failure(key, "database reply is not JSON");
    return snapshotOf(key, value);
}

}  // namespace

std::string DataSnapshot::text() const {
    if (!exists) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

RealtimeDatabase::RealtimeDatabase(CompletionQueue& queue, std::string url, std::string installedDataPath,
                                   std::chrono::milliseconds timeout)
    : queue_(queue), url_(std::move(url)), installedDataPath_(std::move(installedDataPath)), timeout_(timeout) {}

RealtimeDatabase::~RealtimeDatabase() {
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
}

bool RealtimeDatabase::validKey(const std::string& key) {
    if (key.empty() || key.size() > 768) return false;
    for (unsigned char c : key)
        if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/' ||
            c == '?' || c == '%' || c == ' ')
            return false;
    return true;
}

DatabaseReadResult RealtimeDatabase::readNow(const std::string& url, const std::string& installedDataPath,
                                             const std::string& key, std::chrono::milliseconds timeout) {
    try {
        if (!validKey(key)) return failure(key, "invalid database key '" + key + "'");
        if (ServiceFaults::consume(ServiceFault::Database)) return failure(key, "database read switched off");
        if (startsWith(url, kFileScheme)) return readFile(url, installedDataPath, key);
        if (startsWith(url, kHttpScheme) || startsWith(url, kHttpsScheme)) return readHttp(url, key, timeout);
        return failure(key, "unsupported database address " + url);
    } catch (const std::exception& e) {
        return failure(key, e.what());
    }
}

void RealtimeDatabase::getValueOnce(const std::string& key, std::function<void(const DatabaseReadResult&)> done) {
    if (!validKey(key)) throw std::invalid_argument("invalid database key '" + key + "'");
    ++inFlight_;
    workers_.emplace_back([this, key, done = std::move(done), url = url_, dataPath = installedDataPath_,
                           timeout = timeout_]() mutable {
        DatabaseReadResult result = readNow(url, dataPath, key, timeout);
        queue_.postFromWorker([done = std::move(done), result = std::move(result)] { done(result); });
        --inFlight_;
    });
}

}  // namespace services
