// What an operator sets up around the server: a Redis that asks for a password (requirepass, or an
// ACL user of its own), signed in to on every connection; a wrong password leaves the ranks to
// PostgreSQL and says why in the log.
#include <gtest/gtest.h>

#include "ServerHarness.h"

namespace servertest {
namespace {

const std::string kEndless = "/v1/boards/lumen.leaderboard.endless_best";

std::uint64_t metric(const ServerHarness& harness, const std::string& name) {
    const std::string text = harness.call("GET", "/metrics").text;
    const auto at = text.find("\n" + name + " ");
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + name.size() + 2));
}

struct RedisSignInCase {
    const char* name;
    LocalRedis::Password redis;  // what the Redis asks for
    std::string user;            // what the server is configured with
    std::string password;
    bool signedIn;
};

TEST(Operations, RedisWithAPasswordIsSignedInToAndAWrongOneLeavesTheRanksToPostgres) {
    const RedisSignInCase cases[] = {
        {"requirepass", {"s3cret pass", ""}, "", "s3cret pass", true},
        {"an ACL user", {"acl-pass", "lumen"}, "lumen", "acl-pass", true},
        {"a wrong password", {"s3cret", ""}, "", "guess", false},
        {"no password", {"s3cret", ""}, "", "", false},
        {"an unknown user", {"acl-pass", "lumen"}, "other", "acl-pass", false},
    };
    for (const RedisSignInCase& c : cases) {
        SCOPED_TRACE(c.name);
        LocalRedis redis(c.redis);
        ServerHarness harness(sharedPostgres(), redis, [&](server::ServerConfig& config) {
            config.redisUser = c.user;
            config.redisPassword = c.password;
        });
        const nlohmann::json player = harness.newPlayer("Ops");
        const Answer posted = harness.call("POST", kEndless + "/scores", {{"score", 70}}, player["token"]);
        ASSERT_EQ(posted.status, 200) << posted.text;
        EXPECT_EQ(posted.body["rank"], 1);
        const Answer top = harness.call("GET", kEndless + "/top?limit=5");
        ASSERT_EQ(top.status, 200) << top.text;
        EXPECT_EQ(top.body["entries"][0]["score"], 70);
        EXPECT_EQ(harness.call("GET", "/healthz").body["redis"], c.signedIn ? "ok" : "down");
        EXPECT_EQ(metric(harness, "lumen_redis_fallbacks_total") == 0, c.signedIn);
        const bool refusalLogged = harness.log().find("Redis refused the sign-in") != std::string::npos;
        EXPECT_EQ(refusalLogged, !c.signedIn && !c.password.empty()) << harness.log();
    }
}

TEST(Operations, ARedisUserWithoutAPasswordIsRefusedAtTheCheck) {
    try {
        server::ServerConfig::parse("[redis]\nuser = \"lumen\"\n", "test.toml");
        FAIL() << "a user without a password was taken";
    } catch (const server::ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("'redis.user' needs redis.password"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace servertest
