#pragma once
// The values only the build supplies (cipher key text, leaderboard ids, service addresses,
// advert ids). They live in a TOML file shipped in assets/, never in code.
#include <stdexcept>
#include <string>

namespace persist {

struct BuildConfig {
    std::string sourceFile;  // the file these values were read from

    std::string cipherKeyText;  // [cipher] key

    std::string leaderboardStarsS;   // [leaderboards] stars_s
    std::string leaderboardStarsB;   // [leaderboards] stars_b
    std::string leaderboardEndless;  // [leaderboards] endless_best

    std::string databaseUrl;  // [services] database_url: realtime database holding ZQVersion
    std::string storeUrl;     // [services] store_url: the game's store page
    std::string playerName;   // [services] player_name: optional display name of the local account
    // [services] backend: "local" (the SQLite account beside the data, the default) or "server".
    std::string servicesBackend = "local";
    // [services] server_url: the lumen-server address (https://, or http:// for this machine only);
    // LUMEN_SERVER_URL overrides it and selects the server back end.
    std::string serverUrl;
    std::string serverCaFile;    // [services] server_ca_file: optional CA bundle for a private server
    int serverTimeoutMs = 5000;  // [services] server_timeout_ms: the whole of each request, 100 to 60000

    bool usesServer() const { return servicesBackend == "server"; }

    std::string adGameId;            // [adverts] game_id
    std::string bannerPlacement;     // [adverts] banner_placement
    std::string interstitialUnitId;  // [adverts] interstitial_id

    // Reads and checks a configuration file; throws ConfigError naming the file and the key.
    static BuildConfig load(const std::string& path);

    // The configuration in use by the running game (set once at start-up, or by tests).
    static const BuildConfig& current();
    static void setCurrent(BuildConfig config);

    // Checks a server address: "" when it may be used, else why not. http:// is accepted only for
    // a host on this machine (localhost, 127.0.0.0/8, ::1).
    static std::string serverUrlProblem(const std::string& url);

    // Path of the shipped default, or the file named by LUMEN_CONFIG when it is set.
    static std::string defaultPath(const std::string& installedDataPath);
};

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace persist
