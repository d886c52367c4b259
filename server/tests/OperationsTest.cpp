// What an operator sets up around the server: a Redis that asks for a password (requirepass, or an
// ACL user of its own), signed in to on every connection; a wrong password leaves the ranks to
// PostgreSQL and says why in the log. And what an account may ask of the operator: everything the
// server holds about it, as one document.
#include <gtest/gtest.h>

#include "ServerHarness.h"

namespace servertest {
namespace {

// The tests append "/scores" to post and "/top" to read. The export test spells out the board's
// name again in its expectation, so the two have to change together.
const std::string kEndless = "/v1/boards/lumen.leaderboard.endless_best";

// Reads one unlabelled counter from the metrics text. The newline before the name and the space
// after it keep out "# TYPE" lines and longer names that merely contain this one. A metric that is
// absent reads as 0, just like a counter at zero.
std::uint64_t metric(const ServerHarness& harness, const std::string& name) {
    const std::string text = harness.metrics().text;
    const auto at = text.find("\n" + name + " ");
    // The 2 skips the newline and the space: for "\nabc 12" the number starts at 3 + 2 = 5. stoull
    // stops at the first character that is no digit, so the rest of the text does no harm.
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + name.size() + 2));
}

// Sets what Redis demands against what the server sends. Posting and reading scores have to work
// in either outcome; signedIn decides what health, the fallback counter and the log must show.
struct RedisSignInCase {
    const char* name;
    LocalRedis::Password redis;  // what the Redis asks for
    std::string user;            // what the server is configured with
    std::string password;
    bool signedIn;
};

TEST(Operations, RedisWithAPasswordIsSignedInToAndAWrongOneLeavesTheRanksToPostgres) {
    // LocalRedis::Password takes the password first and the user second, the reverse of the two
    // server fields that follow it.
    const RedisSignInCase cases[] = {
        {"requirepass", {"s3cret pass", ""}, "", "s3cret pass", true},
        {"an ACL user", {"acl-pass", "lumen"}, "lumen", "acl-pass", true},
        {"a wrong password", {"s3cret", ""}, "", "guess", false},
        {"no password", {"s3cret", ""}, "", "", false},
        {"an unknown user", {"acl-pass", "lumen"}, "other", "acl-pass", false},
    };
    for (const RedisSignInCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the harness, so it is destroyed after the server that uses it.
        LocalRedis redis(c.redis);
        ServerHarness harness(sharedPostgres(), redis, [&](server::ServerConfig& config) {
            config.redisUser = c.user;
            config.redisPassword = c.password;
        });
        const nlohmann::json player = harness.newPlayer("Ops");
        const Answer posted = harness.call("POST", kEndless + "/scores", {{"score", 70}}, player["token"]);
        ASSERT_EQ(posted.status, 200) << posted.text;
        // Rank 1 is expected in the refused cases too, where it has to come from PostgreSQL.
        EXPECT_EQ(posted.body["rank"], 1);
        const Answer top = harness.call("GET", kEndless + "/top?limit=5");
        ASSERT_EQ(top.status, 200) << top.text;
        EXPECT_EQ(top.body["entries"][0]["score"], 70);
        EXPECT_EQ(harness.call("GET", "/healthz").body["redis"], c.signedIn ? "ok" : "down");
        // Compares two booleans: signed in means exactly 0 fallbacks, not signed in means at least
        // one.
        EXPECT_EQ(metric(harness, "lumen_redis_fallbacks_total") == 0, c.signedIn);
        const bool refusalLogged = harness.log().find("Redis refused the sign-in") != std::string::npos;
        // The refusal is logged when a password was sent and turned down. With an empty password
        // health says "down" as well, but this line must be absent.
        EXPECT_EQ(refusalLogged, !c.signedIn && !c.password.empty()) << harness.log();
    }
}

TEST(Operations, ARedisUserWithoutAPasswordIsRefusedAtTheCheck) {
    try {
        // The check belongs to parsing, so no Redis is needed here.
        server::ServerConfig::parse("[redis]\nuser = \"lumen\"\n", "test.toml");
        FAIL() << "a user without a password was taken";
    } catch (const server::ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("'redis.user' needs redis.password"), std::string::npos) << e.what();
    }
}

// One account signs in twice, by device and by password, and fills one slot and one score; a
// second account posts to the same board. The export must show the first account whole and nothing
// of the second.
TEST(Operations, TheExportHoldsEverythingOfTheAccountAndNoSecretOrOtherAccount) {
    ServerHarness harness;
    const nlohmann::json body = {{"device_id", "export-device-0001"},
                                 {"device_secret", "export-secret-0123456789abcdef0123456789"},
                                 {"display_name", "Exported"}};
    const Answer first = harness.call("POST", "/v1/auth/device", body);
    ASSERT_EQ(first.status, 200) << first.text;
    const std::string token = first.body["token"];
    // Puts a name and password on the device's account, so that the password sign-in below opens a
    // second session of the same account.
    ASSERT_EQ(
        harness.call("PUT", "/v1/account/credentials", {{"name", "exported"}, {"password", "a long password"}}, token)
            .status,
        200);
    const Answer second =
        harness.call("POST", "/v1/auth/password", {{"name", "exported"}, {"password", "a long password"}});
    ASSERT_EQ(second.status, 200) << second.text;
    const std::string data = "c2F2ZWQgZ2FtZQ==";  // "saved game"
    ASSERT_EQ(harness
                  .call("PUT", "/v1/slots/game",
                        {{"base_version", 0}, {"data", data}, {"description", "Stage 3"}, {"played_ms", 1234}}, token)
                  .status,
              200);
    ASSERT_EQ(harness.call("POST", kEndless + "/scores", {{"score", 4321}}, token).status, 200);
    const nlohmann::json other = harness.newPlayer("Other");
    ASSERT_EQ(harness.call("POST", kEndless + "/scores", {{"score", 99}}, other["token"]).status, 200);

    // Asked with the second session's token, though the slot and the score were written with the
    // first: the data belongs to the account, not to a session.
    const Answer exported = harness.call("GET", "/v1/account/export", nullptr, second.body["token"]);
    ASSERT_EQ(exported.status, 200) << exported.text;
    const nlohmann::json& doc = exported.body;
    EXPECT_EQ(doc["account"]["account_id"], first.body["account_id"]);
    EXPECT_EQ(doc["account"]["display_name"], "Exported");
    EXPECT_EQ(doc["account"]["name"], "exported");
    EXPECT_EQ(doc["account"]["has_password"], true);
    // Compares the whole array, so an additional field in a device's entry, such as a hash of its
    // secret, would fail here.
    EXPECT_EQ(doc["devices"], nlohmann::json::parse(R"([{"device_id": "export-device-0001"}])"));
    // Asserted before indexing, because reading past the end of a const JSON array is undefined.
    // The same goes for the slots and scores below.
    ASSERT_EQ(doc["sessions"].size(), 2u);  // the newest first
    EXPECT_EQ(doc["sessions"][0]["session_id"], second.body["session_id"]);
    EXPECT_EQ(doc["sessions"][0]["signed_in_with"], "password");
    EXPECT_EQ(doc["sessions"][1]["session_id"], first.body["session_id"]);
    EXPECT_EQ(doc["sessions"][1]["signed_in_with"], "device");
    ASSERT_EQ(doc["slots"].size(), 1u);
    EXPECT_EQ(doc["slots"][0]["name"], "game");
    EXPECT_EQ(doc["slots"][0]["data"], data);
    EXPECT_EQ(doc["slots"][0]["description"], "Stage 3");
    EXPECT_EQ(doc["slots"][0]["played_ms"], 1234);
    EXPECT_EQ(doc["slots"][0]["version"], 1);
    // The slot was saved once, so there is no earlier version to list.
    EXPECT_EQ(doc["previous_slots"], nlohmann::json::array());
    ASSERT_EQ(doc["scores"].size(), 1u);
    EXPECT_EQ(doc["scores"][0]["board"], "lumen.leaderboard.endless_best");
    EXPECT_EQ(doc["scores"][0]["score"], 4321);
    EXPECT_EQ(doc["stage_results"], nlohmann::json::array());
    EXPECT_EQ(doc["daily_results"], nlohmann::json::array());
    // Searches the raw text rather than known fields, so a secret is found under whatever key it
    // appears. "$argon2" is how encoded Argon2 password hashes begin.
    for (const std::string& secret : {std::string("export-secret"), std::string("$argon2"), token,
                                      second.body["token"].get<std::string>(), std::string("Other")})
        EXPECT_EQ(exported.text.find(secret), std::string::npos) << secret;

    EXPECT_EQ(harness.call("GET", "/v1/account/export").status, 401);
}

}  // namespace
}  // namespace servertest
