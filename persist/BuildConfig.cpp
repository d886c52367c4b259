#include "persist/BuildConfig.h"

#include <cstdlib>
#include <toml++/toml.h>

namespace persist {

namespace {

BuildConfig g_current;

std::string requireText(const toml::table& root, const std::string& file, const char* section, const char* key,
                        bool optional = false) {
    const std::string where = std::string(section) + "." + key;
    const toml::node* node = root.at_path(where).node();
    if (node == nullptr) {
        if (optional) return {};
        throw ConfigError("configuration file " + file + ": missing key '" + where + "'");
    }
    auto value = node->value<std::string>();
    if (!value) throw ConfigError("configuration file " + file + ": key '" + where + "' must be a text");
    if (value->empty() && !optional) throw ConfigError("configuration file " + file + ": key '" + where + "' is empty");
    return *value;
}

constexpr const char* kServerUrlVariable = "LUMEN_SERVER_URL";

void applyServerOverride(BuildConfig& config, const std::string& file) {
    if (const char* env = std::getenv(kServerUrlVariable); env != nullptr && *env != '\0') {
        config.serverUrl = env;
        config.servicesBackend = "server";
        if (const std::string problem = BuildConfig::serverUrlProblem(config.serverUrl); !problem.empty())
            throw ConfigError(std::string(kServerUrlVariable) + ": " + problem);
        return;
    }
    if (config.servicesBackend != "local" && config.servicesBackend != "server")
        throw ConfigError("configuration file " + file + ": key 'services.backend' must be \"local\" or \"server\"");
    if (!config.usesServer()) return;
    if (const std::string problem = BuildConfig::serverUrlProblem(config.serverUrl); !problem.empty())
        throw ConfigError("configuration file " + file + ": key 'services.server_url': " + problem);
}

bool loopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8 written as four numbers
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 1;
    for (char c : host) {
        if (c == '.')
            ++parts;
        else if (c < '0' || c > '9')
            return false;
    }
    return parts == 4;
}

}  // namespace

std::string BuildConfig::serverUrlProblem(const std::string& url) {
    if (url.empty()) return "no server address is configured";
    const bool https = url.rfind("https://", 0) == 0;
    const bool http = url.rfind("http://", 0) == 0;
    if (!https && !http) return "the server address " + url + " must start with https:// (or http:// on this machine)";
    const std::string rest = url.substr(https ? 8 : 7);
    std::string host = rest.substr(0, rest.find('/'));
    if (host.empty()) return "the server address " + url + " names no host";
    if (host.front() != '[')
        host = host.substr(0, host.rfind(':'));
    else
        host = host.substr(0, host.find(']') + 1);
    if (http && !loopbackHost(host))
        return "plain http:// is accepted only for a server on this machine, not " + host + ": use https://";
    return {};
}

BuildConfig BuildConfig::load(const std::string& path) {
    toml::table root;
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        throw ConfigError("configuration file " + path + ": " + std::string(e.description()) +
                          (where ? " (line " + std::to_string(where.line) + ")" : std::string()));
    }
    BuildConfig config;
    config.sourceFile = path;
    config.cipherKeyText = requireText(root, path, "cipher", "key");
    config.leaderboardStarsS = requireText(root, path, "leaderboards", "stars_s");
    config.leaderboardStarsB = requireText(root, path, "leaderboards", "stars_b");
    config.leaderboardEndless = requireText(root, path, "leaderboards", "endless_best");
    config.databaseUrl = requireText(root, path, "services", "database_url");
    config.storeUrl = requireText(root, path, "services", "store_url");
    config.playerName = requireText(root, path, "services", "player_name", true);
    config.servicesBackend = requireText(root, path, "services", "backend", true);
    if (config.servicesBackend.empty()) config.servicesBackend = "local";
    config.serverUrl = requireText(root, path, "services", "server_url", true);
    config.serverCaFile = requireText(root, path, "services", "server_ca_file", true);
    if (const toml::node* timeout = root.at_path("services.server_timeout_ms").node()) {
        const auto ms = timeout->value<std::int64_t>();
        if (!timeout->is_integer() || !ms || *ms < 100 || *ms > 60000)
            throw ConfigError("configuration file " + path +
                              ": key 'services.server_timeout_ms' must be a whole number from 100 to 60000");
        config.serverTimeoutMs = static_cast<int>(*ms);
    }
    applyServerOverride(config, path);
    config.adGameId = requireText(root, path, "adverts", "game_id");
    config.bannerPlacement = requireText(root, path, "adverts", "banner_placement");
    config.interstitialUnitId = requireText(root, path, "adverts", "interstitial_id");
    return config;
}

const BuildConfig& BuildConfig::current() { return g_current; }

void BuildConfig::setCurrent(BuildConfig config) { g_current = std::move(config); }

std::string BuildConfig::defaultPath(const std::string& installedDataPath) {
    if (const char* env = std::getenv("LUMEN_CONFIG"); env != nullptr && *env != '\0') return env;
    return installedDataPath + "/assets/lumen.toml";
}

}  // namespace persist
