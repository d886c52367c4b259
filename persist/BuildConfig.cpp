#include "persist/BuildConfig.h"

#include <cstdlib>
#include <toml++/toml.h>

namespace {

BuildConfig g_current;

std::string requireText(const toml::table& root, const std::string& file, const char* section,
                        const char* key, bool optional = false) {
    const std::string where = std::string(section) + "." + key;
    const toml::node* node = root.at_path(where).node();
    if (node == nullptr) {
        if (optional) return {};
        throw ConfigError("configuration file " + file + ": missing key '" + where + "'");
    }
    auto value = node->value<std::string>();
    if (!value) throw ConfigError("configuration file " + file + ": key '" + where + "' must be a text");
    if (value->empty() && !optional)
        throw ConfigError("configuration file " + file + ": key '" + where + "' is empty");
    return *value;
}

}  // namespace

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
