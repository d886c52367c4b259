// The build configuration: the shipped file, and clear errors naming the file and the key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "persist/BuildConfig.h"

namespace fs = std::filesystem;

namespace {

std::string writeTemp(const std::string& text) {
    const fs::path p = fs::temp_directory_path() / ("lumen-config-" + std::to_string(std::random_device{}()) + ".toml");
    std::ofstream(p) << text;
    return p.string();
}

const char* kComplete = R"([cipher]
key = "abcdefghijklmnop"
[leaderboards]
stars_s = "s"
stars_b = "b"
endless_best = "e"
[services]
database_url = "file://db.json"
store_url = "https://store"
[adverts]
game_id = "1234567"
banner_placement = "banner"
interstitial_id = "x"
)";

TEST(BuildConfigFile, ShippedFileHoldsEverySetting) {
    const persist::BuildConfig c = persist::BuildConfig::load(std::string(LUMEN_SOURCE_DIR) + "/assets/lumen.toml");
    EXPECT_EQ(c.cipherKeyText.size(), 16u);
    EXPECT_FALSE(c.leaderboardStarsS.empty());
    EXPECT_FALSE(c.databaseUrl.empty());
    EXPECT_EQ(c.adGameId.size(), 7u);
    EXPECT_EQ(c.interstitialUnitId.size(), 38u);
}

TEST(BuildConfigFile, ErrorsNameTheFileAndTheKey) {
    struct Case {
        std::string text;
        std::string mentions;
    };
    std::string noKey = kComplete;
    noKey.replace(noKey.find("key = \"abcdefghijklmnop\"\n"), 25, "");
    std::string numberKey = kComplete;
    numberKey.replace(numberKey.find("\"1234567\""), 9, "1234567");
    for (const Case& c :
         {Case{noKey, "cipher.key"}, Case{numberKey, "adverts.game_id"}, Case{"[cipher\nkey = 1", "line"}}) {
        const std::string path = writeTemp(c.text);
        try {
            persist::BuildConfig::load(path);
            ADD_FAILURE() << "accepted " << c.mentions;
        } catch (const persist::ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
        fs::remove(path);
    }
    EXPECT_THROW(persist::BuildConfig::load("/nonexistent/lumen.toml"), persist::ConfigError);
}

TEST(BuildConfigFile, GameRefusesToStartWithoutAValidFile) {
    const std::string bad = writeTemp("[cipher]\n");
    const std::string lumen = std::string(LUMEN_BINARY_DIR) + "/lumen";
    const std::string cmd = lumen + " --headless --frames 1 --config " + bad + " 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    const std::string envCmd = "LUMEN_CONFIG=" + bad + " " + lumen + " --headless --frames 1 2>/dev/null";
    EXPECT_NE(std::system(envCmd.c_str()), 0);
    fs::remove(bad);
}

}  // namespace

namespace {

TEST(BuildConfigFile, ServerBackEndNeedsAnAddressThatIsHttpsOrOnThisMachine) {
    struct Case {
        std::string services;     // lines added to [services]
        std::string environment;  // LUMEN_SERVER_URL, "" when unset
        bool accepted;
        std::string backend;
        std::string url;
    };
    const Case cases[] = {
        {"", "", true, "local", ""},
        {"backend = \"server\"\nserver_url = \"https://games.example.org/api\"\n", "", true, "server",
         "https://games.example.org/api"},
        {"backend = \"server\"\nserver_url = \"http://127.0.0.1:8080\"\n", "", true, "server", "http://127.0.0.1:8080"},
        {"backend = \"server\"\nserver_url = \"http://localhost\"\n", "", true, "server", "http://localhost"},
        {"backend = \"server\"\nserver_url = \"http://games.example.org\"\n", "", false, "", ""},
        {"backend = \"server\"\n", "", false, "", ""},
        {"backend = \"cloud\"\n", "", false, "", ""},
        {"server_timeout_ms = 5\n", "", false, "", ""},
        {"", "http://127.0.0.1:9000", true, "server", "http://127.0.0.1:9000"},
        {"backend = \"local\"\nserver_url = \"https://a.example.org\"\n", "https://b.example.org", true, "server",
         "https://b.example.org"},
        {"", "http://10.0.0.8", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.services + " / " + c.environment);
        std::string text = kComplete;
        text.insert(text.find("[adverts]"), c.services);
        const std::string path = writeTemp(text);
        if (!c.environment.empty()) ::setenv("LUMEN_SERVER_URL", c.environment.c_str(), 1);
        try {
            const persist::BuildConfig config = persist::BuildConfig::load(path);
            EXPECT_TRUE(c.accepted);
            EXPECT_EQ(config.servicesBackend, c.backend);
            EXPECT_EQ(config.serverUrl, c.url);
        } catch (const persist::ConfigError& e) {
            EXPECT_FALSE(c.accepted) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.environment.empty() ? "services." : "LUMEN_SERVER_URL"),
                      std::string::npos)
                << e.what();
        }
        ::unsetenv("LUMEN_SERVER_URL");
        fs::remove(path);
    }
}

}  // namespace
