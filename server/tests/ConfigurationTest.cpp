// The configuration file as an operator writes it: every key of the shipped example read, a
// misspelt or unknown key refused by name, and a name to listen on resolved when the file is read.
#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "server/support/ServerConfig.h"

namespace servertest {
namespace {

std::string refusal(const std::string& text) {
    try {
        server::ServerConfig::parse(text, "t.toml");
    } catch (const server::ConfigError& e) {
        return e.what();
    }
    return "(taken)";
}

TEST(Configuration, TheShippedExampleHoldsOnlyKeysThatAreRead) {
    const server::ServerConfig shipped = server::ServerConfig::load(LUMEN_SOURCE_DIR "/server/lumen-server.toml");
    EXPECT_EQ(shipped.port, 8443);
    EXPECT_EQ(shipped.boards.size(), 3u);
}

TEST(Configuration, AnUnknownOrMisspeltKeyIsRefusedByItsName) {
    struct Case {
        const char* what;
        std::string text;
        std::string named;  // in the refusal
    };
    const Case cases[] = {
        {"a misspelt key", "[http]\nadress = \"127.0.0.1\"\n", "'http.adress' is not a setting"},
        {"a misspelt section", "[htpp]\naddress = \"127.0.0.1\"\n", "'htpp' is not a setting"},
        {"a key outside its section", "port = 8443\n", "'port' is not a setting"},
        {"a key of another section", "[redis]\nport = 1\npool_size = 2\n", "'redis.pool_size'"},
        {"a section given as a value", "http = 5\n", "'http' must be a table"},
        {"a key nested under a key", "[http.port]\nx = 1\n", "'http.port'"},
        {"a misspelt board key", "[[boards]]\nid = \"b\"\nmax = 5\nstar = \"S\"\n", "'boards[0].star'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = refusal(c.text);
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_NE(error.find("t.toml"), std::string::npos) << error;
    }
    EXPECT_EQ(refusal("[http]\nport = 9000\n[redis]\nport = 6380\n"), "(taken)");
}

TEST(Configuration, ANameToListenOnIsResolvedWhenReadOrRefused) {
    const server::ServerConfig local = server::ServerConfig::parse("[http]\naddress = \"localhost\"\n", "t.toml");
    EXPECT_TRUE(local.address == "127.0.0.1" || local.address == "::1") << local.address;
    EXPECT_TRUE(server::loopbackAddress(local.address));
    const std::string error = refusal("[http]\naddress = \"no-such-host.invalid\"\n");
    EXPECT_NE(error.find("'http.address' must be an IP address or a name that resolves"), std::string::npos) << error;
    EXPECT_NE(error.find("no-such-host.invalid"), std::string::npos) << error;

    // The resolved name serves: plain HTTP on it counts as loopback, and the listener binds it.
    ServerHarness harness([](server::ServerConfig& c) {
        c.address = server::ServerConfig::parse("[http]\naddress = \"localhost\"\n", "t.toml").address;
    });
    const HttpClient client(harness.config().address, harness.server().port());
    EXPECT_EQ(client.call("GET", "/healthz").status, 200);
}

}  // namespace
}  // namespace servertest
