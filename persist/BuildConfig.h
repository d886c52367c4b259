#pragma once
// The values only the build supplies (cipher key text, leaderboard ids, service addresses,
// advert ids). They live in a TOML file shipped in assets/, never in code.
#include <stdexcept>
#include <string>

struct BuildConfig {
    std::string sourceFile;  // the file these values were read from

    std::string cipherKeyText;  // [cipher] key

    std::string leaderboardStarsS;    // [leaderboards] stars_s
    std::string leaderboardStarsB;    // [leaderboards] stars_b
    std::string leaderboardEndless;   // [leaderboards] endless_best

    std::string databaseUrl;  // [services] database_url: realtime database holding ZQVersion
    std::string storeUrl;     // [services] store_url: the game's store page
    std::string playerName;   // [services] player_name: optional display name of the local account

    std::string adGameId;               // [adverts] game_id
    std::string bannerPlacement;        // [adverts] banner_placement
    std::string interstitialUnitId;     // [adverts] interstitial_id

    // Reads and checks a configuration file; throws ConfigError naming the file and the key.
    static BuildConfig load(const std::string& path);

    // The configuration in use by the running game (set once at start-up, or by tests).
    static const BuildConfig& current();
    static void setCurrent(BuildConfig config);

    // Path of the shipped default, or the file named by LUMEN_CONFIG when it is set.
    static std::string defaultPath(const std::string& installedDataPath);
};

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
