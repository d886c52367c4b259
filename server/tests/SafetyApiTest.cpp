// What keeps the service safe: rate limits, account deletion, logs without secrets, HTTPS and the
// refusal of plain HTTP off loopback, the schema check at start-up, and the operations routes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <hiredis.h>

#include "ServerHarness.h"
#include "server/support/Crypto.h"
#include "server/support/Log.h"
#include "server/storage/Migrations.h"

namespace servertest {
namespace {

// The deletion test names this board again in its own lists, so a change here has to be made there
// too.
const std::string kEndless = "/v1/boards/lumen.leaderboard.endless_best";

// Starts a server per case with one limit tightened and counts the requests answered before the
// first 429. A status such as 401 counts as answered, since the limits are about how many requests
// get through, not about their success.
TEST(SafetyApi, RateLimitsAnswer429PerAddressPerTokenAndForSignIns) {
    const nlohmann::json wrongPassword = {{"name", "x.y.z"}, {"password", "p"}};
    struct Case {
        const char* what;
        std::function<void(server::ServerConfig&)> configure;
        std::string method;
        std::string path;
        nlohmann::json body;
        bool withToken;
        int burst;  // requests answered before the first 429, the sign-in of the test's player included
    };
    const Case cases[] = {
        {"per address",
         [](server::ServerConfig& c) {
             // One token in 100 seconds: nothing noticeable is refilled while the loop runs, so
             // the burst alone decides the count.
             c.addressRatePerSecond = 0.01;
             c.addressBurst = 3;
         },
         "GET", kEndless + "/top", nullptr, false, 3},
        {"per address, before the session check that runs beside it",
         [](server::ServerConfig& c) {
             c.addressRatePerSecond = 0.01;
             c.addressBurst = 3;
         },
         "GET", "/v1/account", nullptr, false, 3},
        {"per token",
         [](server::ServerConfig& c) {
             // The sign-in of the player carries no token, so the token's bucket is still full
             // when the loop starts and all 4 answers come from the loop.
             c.tokenRatePerSecond = 0.01;
             c.tokenBurst = 4;
         },
         "GET", "/v1/account", nullptr, true, 4},
        {"sign-ins",
         [](server::ServerConfig& c) {
             // With a burst of 2 the expected count is still 3: the loop starts counting at 1 for
             // the player's device sign-in, then two password tries are answered.
             c.signInRatePerSecond = 0.01;
             c.signInBurst = 2;
         },
         "POST", "/v1/auth/password", wrongPassword, false, 3},  // the player's device sign-in spends no password tries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerHarness harness(c.configure);
        const std::string token = harness.newPlayer("Rate")["token"];
        // For the per-address cases with a burst of 3, the count starts at 1, two requests are
        // answered, and the next gets the 429 while the count stands at 3.
        int answered = c.withToken ? 0 : 1;  // the player's sign-in spent one from the address
        // The bound of 50 ends the loop if the limit does not work; the count then differs from
        // the burst and the test fails instead of hanging.
        for (; answered < 50; ++answered) {
            const Answer answer = harness.call(c.method, c.path, c.body, c.withToken ? token : "");
            if (answer.status == 429) {
                // atoi gives 0 for an absent or unreadable header, so this also checks that the
                // header is there.
                EXPECT_GE(std::atoi(answer.header("Retry-After").c_str()), 1);
                break;
            }
        }
        EXPECT_EQ(answered, c.burst);
        // The loop stops at its first 429, so one refusal has been counted by now.
        EXPECT_NE(harness.metrics().text.find("lumen_rate_limited_total 1"), std::string::npos);
        if (c.withToken) {
            // Another token from the same address has a bucket of its own.
            EXPECT_EQ(harness.call("GET", c.path, nullptr, harness.newPlayer("Other")["token"]).status, 200);
        }
    }
}

// Installations behind one address (a household's or a school's NAT) each have a sign-in bucket of
// their own, while the address's larger one bounds a client that makes up fresh device ids.
TEST(SafetyApi, DeviceSignInsHaveABucketPerInstallationAndTheAddressBoundsThemAll) {
    // Two limits are in play: 2 sign-ins for an installation and 5 for the address. Both refill
    // too slowly to matter here.
    ServerHarness harness([](server::ServerConfig& c) {
        c.signInRatePerSecond = 0.01;
        c.signInBurst = 2;
        c.deviceSignInAddressRatePerSecond = 0.01;
        c.deviceSignInAddressBurst = 5;
    });
    // The installations share one secret, so the device id is what tells them apart.
    const std::string secret = server::randomToken();
    const auto signIn = [&](const std::string& deviceId) {
        return harness.call("POST", "/v1/auth/device", {{"device_id", deviceId}, {"device_secret", secret}});
    };
    EXPECT_EQ(signIn("installation-one-000").status, 200);
    EXPECT_EQ(signIn("installation-one-000").status, 200);
    const Answer third = signIn("installation-one-000");
    EXPECT_EQ(third.status, 429) << "one installation's own bucket";
    EXPECT_GE(std::atoi(third.header("Retry-After").c_str()), 1);
    EXPECT_EQ(signIn("installation-two-000").status, 200) << "another installation behind the same address";

    // Fresh ids: the address allows 5 device sign-ins in all (the refused one spent none of them).
    int fresh = 0;
    // Each id is new, so its own bucket is full and a refusal can come just from the address's
    // bucket.
    for (; fresh < 20; ++fresh)
        if (signIn("made-up-device-" + std::to_string(1000 + fresh)).status != 200) break;
    // 5 for the address, less 2 answered for the first installation and 1 for the second, leaves
    // 2.
    EXPECT_EQ(fresh, 2);
    // This installation has used 1 of its own 2, so the refusal has to come from the address.
    EXPECT_EQ(signIn("installation-two-000").status, 429) << "the address's bucket is spent for every installation";
}

// Sends GET path with an X-Forwarded-For header (none when empty); returns the status.
int getFrom(ServerHarness& harness, const std::string& path, const std::string& forwardedFor) {
    httplib::Client client("127.0.0.1", harness.server().port());
    httplib::Headers headers;
    if (!forwardedFor.empty()) headers.emplace("X-Forwarded-For", forwardedFor);
    const auto result = client.Get(path.c_str(), headers);
    // 0 is no HTTP status, so a request that got no answer fails the callers' comparisons with 200
    // and 429 instead of passing for a refusal.
    return result ? result->status : 0;
}

// Two server processes on one Redis and one key prefix, so that they share their rate-limit
// buckets: one client address, burst `burst`, refilled too slowly to matter in a test.
struct TwoProcesses {
    // Used for both servers, so that they agree on the size and refill of the bucket they share.
    static void limit(server::ServerConfig& config, int burst) {
        config.addressRatePerSecond = 0.01;
        config.addressBurst = burst;
    }
    explicit TwoProcesses(int burst)
        : first(sharedPostgres(), redis, [burst](server::ServerConfig& config) { limit(config, burst); }),
          second(sharedPostgres(), redis, [&, burst](server::ServerConfig& config) {
              // The lambda reads the first server's configuration, so that harness has to be
              // complete before the second is built.
              limit(config, burst);
              // The prefix is part of each bucket's key in Redis. Without this line the two
              // servers would not be sure to count in the same bucket.
              config.redisKeyPrefix = first.config().redisKeyPrefix;
          }) {}
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. Redis is up before both servers and outlives them, and the second server can take
    // its key prefix from the first.
    LocalRedis redis;
    ServerHarness first;
    ServerHarness second;
};

TEST(SafetyApi, RateLimitBucketsAreSharedByProcessesThroughRedisAndPerProcessWhileItIsDown) {
    struct Case {
        const char* what;
        bool redisUp;
        int answered;  // of 10 requests to each of two servers, before 429s
    };
    // The burst is 3. One shared bucket answers 3 requests over both servers; with a bucket in
    // each process it is 2 x 3 = 6.
    const Case cases[] = {
        {"two processes spend from one bucket", true, 3},
        {"Redis down: each process limits on its own, and logs it", false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoProcesses processes(3);
        LocalRedis& redis = processes.redis;
        ServerHarness& first = processes.first;
        ServerHarness& second = processes.second;
        // Killed after both servers have started, so they lose a Redis they were set up with.
        if (!c.redisUp) redis.kill();
        int answered = 0;
        // Alternates between the servers. The 20 requests are far more than the 6 that may be
        // answered, so the buckets run dry in both cases.
        for (int i = 0; i < 10; ++i)
            for (ServerHarness* harness : {&first, &second}) {
                const int status = getFrom(*harness, "/v1/db/ZQVersion.json", "");
                // Keeps a request without an answer, status 0, from being counted as a refusal.
                EXPECT_TRUE(status == 200 || status == 429) << status;
                answered += status == 200;
            }
        EXPECT_EQ(answered, c.answered);
        // The log is the process's: the harness started last has it.
        const bool logged = second.log().find("rate limits are per process while Redis is down") != std::string::npos;
        // Checked both ways: the line must also be absent while Redis is up.
        EXPECT_EQ(logged, !c.redisUp) << second.log();
    }
}

// The tokens left in a shared rate-limit bucket, as Redis holds them.
double sharedTokens(const ServerHarness& harness, const std::string& bucket) {
    // Reads over a connection of its own, so the number is what Redis holds and not what a server
    // believes.
    redisContext* redis = redisConnectUnix(harness.config().redisSocket.c_str());
    EXPECT_TRUE(redis != nullptr && redis->err == 0);
    const std::string key = harness.config().redisKeyPrefix + "rate:" + bucket;
    auto* reply = static_cast<redisReply*>(redisCommand(redis, "HGET %s tokens", key.c_str()));
    // A missing bucket or an error reply gives 1e9, far from what the test expects. Neither 0 nor
    // a negative number would do, since both are balances the bucket can really have.
    const double tokens = reply != nullptr && reply->type == REDIS_REPLY_STRING ? std::atof(reply->str) : 1e9;
    if (reply != nullptr) freeReplyObject(reply);
    redisFree(redis);
    return tokens;
}

// Two servers spend from one bucket of 16 while each may answer a little before Redis has
// confirmed. The test bounds how far over the burst that can go, then checks that the shared
// bucket was charged for every answered request.
TEST(SafetyApi, ABucketLargeEnoughIsSpentAheadOfRedisByABoundedShareAndRedisCountsEverySpend) {
    struct Case {
        const char* what;
        std::chrono::milliseconds pause;  // between requests
        int fewest;                       // answered of 40 requests alternated between two processes
        int most;
    };
    // A burst of 16 may run 16 / 8 = 2 spends ahead of Redis in each process.
    const Case cases[] = {
        {"requests apart: every batch is answered before the next spend, so the burst holds exactly",
         std::chrono::milliseconds(30), 16, 16},
        {"requests back to back: at most 2 spends more in each process", std::chrono::milliseconds(0), 16, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoProcesses processes(16);
        ServerHarness& first = processes.first;
        ServerHarness& second = processes.second;
        int answered = 0;
        // 20 rounds over two servers make 40 requests, twice the highest count allowed, so the
        // bucket is spent before the loop ends.
        for (int i = 0; i < 20; ++i)
            for (ServerHarness* harness : {&first, &second}) {
                const int status = getFrom(*harness, "/v1/db/ZQVersion.json", "");
                EXPECT_TRUE(status == 200 || status == 429) << status;
                answered += status == 200;
                // The 30 ms let Redis answer before the next request spends. With a pause of 0 the
                // requests follow one another at once and may overlap the batches under way.
                std::this_thread::sleep_for(c.pause);
            }
        // How many spends run ahead depends on timing, hence a range. In the first case both ends
        // are 16, which makes the check exact.
        EXPECT_GE(answered, c.fewest);
        EXPECT_LE(answered, c.most);
        // Every answered request reached the shared bucket: any spend over the burst is a debt.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // 18 answered requests must leave 16 - 18 = -2. Refused ones cost nothing, or the balance
        // would be lower. At 0.01 tokens a second the tolerance of 0.1 covers 10 seconds of
        // refill.
        EXPECT_NEAR(sharedTokens(first, "address:127.0.0.1"), 16.0 - answered, 0.1);
        // Rules out that the second server limited on its own, which would make the counts above
        // say nothing about the shared bucket.
        EXPECT_EQ(second.log().find("per process"), std::string::npos) << second.log();
    }
}

// Address A spends its bucket, then B asks once: a 200 means B has a bucket of its own, a 429 that
// it shares A's. The access log shows which address the server took for A.
TEST(SafetyApi, TheClientAddressComesFromXForwardedForOnlyBehindATrustedProxy) {
    struct Case {
        const char* what;
        std::vector<std::string> trusted;
        std::string fromA;
        std::string fromB;
        bool separate;         // A and B are limited apart
        std::string loggedAs;  // the address the log names for A
    };
    const Case cases[] = {
        {"no trusted proxy: the header is not read", {}, "203.0.113.1", "203.0.113.2", false, "127.0.0.1"},
        {"from a trusted proxy: the header's address",
         {"127.0.0.1"},
         "203.0.113.1",
         "203.0.113.2",
         true,
         "203.0.113.1"},
        {"the nearest hop that is no trusted proxy, not what the client prepended",
         {"127.0.0.1", "10.0.0.7"},
         "198.51.100.9, 203.0.113.1, 10.0.0.7",
         "198.51.100.9, 203.0.113.2,10.0.0.7",
         true,
         "203.0.113.1"},
        {"a header that is no address is not used", {"127.0.0.1"}, "a, b", "c", false, "127.0.0.1"},
        {"IPv6 addresses of one /64 share their buckets",
         {"127.0.0.1"},
         "2001:db8:1:2::1",
         "2001:db8:1:2:ffff::9",
         false,
         "2001:db8:1:2::1"},
        {"IPv6 addresses of another /64 are apart",
         {"127.0.0.1"},
         "2001:db8:1:2::1",
         "2001:db8:1:3::1",
         true,
         "2001:db8:1:2::1"},
        {"an IPv4-mapped address is its IPv4 address",
         {"127.0.0.1"},
         "::ffff:203.0.113.1",
         "203.0.113.1",
         false,
         "::ffff:203.0.113.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerHarness harness([&](server::ServerConfig& config) {
            config.addressRatePerSecond = 0.01;
            // Two answers and then a 429 prove that A's bucket is empty before B is tried.
            config.addressBurst = 2;
            config.trustedProxies = c.trusted;
            // The requests are looked up in the access log below, so sampling must not leave them
            // out.
            config.accessLogSample = 1;
        });
        const std::string path = "/v1/db/ZQVersion.json";
        EXPECT_EQ(getFrom(harness, path, c.fromA), 200);
        EXPECT_EQ(getFrom(harness, path, c.fromA), 200);
        EXPECT_EQ(getFrom(harness, path, c.fromA), 429);
        EXPECT_EQ(getFrom(harness, path, c.fromB), c.separate ? 200 : 429);
        EXPECT_NE(harness.log().find("GET " + path + " 200 "), std::string::npos);
        EXPECT_NE(harness.log().find("us from " + c.loggedAs + "\n"), std::string::npos) << harness.log();
    }
    // The list is read from the configuration, and anything but addresses is refused there.
    EXPECT_EQ(
        server::ServerConfig::parse("[http]\ntrusted_proxies = [\"10.0.0.5\", \"::1\"]\n", "t.toml").trustedProxies,
        (std::vector<std::string>{"10.0.0.5", "::1"}));
    // An incomplete address, a string in place of a list, and a number inside the list.
    for (const char* refused :
         {"trusted_proxies = [\"10.0.0\"]", "trusted_proxies = \"10.0.0.5\"", "trusted_proxies = [5]"})
        EXPECT_THROW(server::ServerConfig::parse(std::string("[http]\n") + refused + "\n", "t.toml"),
                     server::ConfigError)
            << refused;
}

// Two players store the same things and one is deleted. The deletion is then checked through the
// API, in PostgreSQL and in Redis, and in the last two also for what must remain of the other
// player.
TEST(SafetyApi, DeletingAnAccountRemovesEverythingItHeld) {
    ServerHarness harness;
    const nlohmann::json gone = harness.newPlayer("Gone");
    const nlohmann::json kept = harness.newPlayer("Kept");
    const std::string token = gone["token"];
    // Gives the account a password that could sign in, so that the 401 after the deletion is due
    // to the deletion.
    ASSERT_EQ(harness.call("PUT", "/v1/account/credentials", {{"name", "gone"}, {"password", "a long password"}}, token)
                  .status,
              200);
    for (const auto& player : {gone, kept}) {
        for (const char* board :
             {"lumen.leaderboard.stars_s", "lumen.leaderboard.stars_b", "lumen.leaderboard.endless_best"})
            ASSERT_EQ(
                harness.call("POST", std::string("/v1/boards/") + board + "/scores", {{"score", 100}}, player["token"])
                    .status,
                200);
        ASSERT_EQ(harness.call("PUT", "/v1/slots/s1", {{"base_version", 0}, {"data", "AAEC"}}, player["token"]).status,
                  200);
    }
    // Confirms that both players are on the board first; otherwise a count of 1 afterwards would
    // prove nothing.
    ASSERT_EQ(harness.call("GET", kEndless + "/top").body["player_count"], 2);

    ASSERT_EQ(harness.call("DELETE", "/v1/account", nullptr, token).status, 200);
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, token).status, 401);
    EXPECT_EQ(harness.call("POST", "/v1/auth/password", {{"name", "gone"}, {"password", "a long password"}}).status,
              401);
    const Answer top = harness.call("GET", kEndless + "/top");
    EXPECT_EQ(top.body["player_count"], 1);
    EXPECT_EQ(top.body["entries"][0]["display_name"], "Kept");

    // The API refuses the deleted account's token, so rows left behind could not be seen through
    // it. The tables are read directly instead.
    auto db = harness.database();
    pqxx::nontransaction work(*db);
    const auto id = gone["account_id"].get<std::int64_t>();
    for (const char* query :
         {"SELECT count(*) FROM accounts WHERE id = $1", "SELECT count(*) FROM devices WHERE account_id = $1",
          "SELECT count(*) FROM sessions WHERE account_id = $1", "SELECT count(*) FROM slots WHERE account_id = $1",
          "SELECT count(*) FROM scores WHERE account_id = $1"})
        EXPECT_EQ(work.exec_params1(query, id)[0].as<int>(), 0) << query;
    // The three scores are the kept player's, one for each board: the deletion took the other
    // three and no more.
    EXPECT_EQ(work.exec1("SELECT count(*) FROM scores")[0].as<int>(), 3);
    // Nor is it left in Redis.
    redisContext* redis = redisConnectUnix(harness.config().redisSocket.c_str());
    ASSERT_TRUE(redis != nullptr && redis->err == 0);
    for (const char* board :
         {"lumen.leaderboard.stars_s", "lumen.leaderboard.stars_b", "lumen.leaderboard.endless_best"}) {
        const std::string key = harness.config().redisKeyPrefix + "board:" + board;
        auto* reply = static_cast<redisReply*>(redisCommand(redis, "ZCARD %s", key.c_str()));
        ASSERT_TRUE(reply != nullptr);
        // Redis answers ZCARD with 0 for a key that does not exist, so 1 shows both that the set
        // is still there and that one member has left it.
        EXPECT_EQ(reply->integer, 1) << key;
        freeReplyObject(reply);
    }
    redisFree(redis);
}

TEST(SafetyApi, NoSecretReachesTheLog) {
    // The access log is part of what is searched, so sampling must not leave requests out.
    ServerHarness harness([](server::ServerConfig& c) { c.accessLogSample = 1; });
    const std::string deviceSecret = server::randomToken();
    const Answer device = harness.call("POST", "/v1/auth/device",
                                       {{"device_id", "device-for-the-log-test"}, {"device_secret", deviceSecret}});
    ASSERT_EQ(device.status, 200);
    const std::string token = device.body["token"];
    const std::string password = "a password for the log";
    ASSERT_EQ(
        harness.call("PUT", "/v1/account/credentials", {{"name", "logger"}, {"password", password}}, token).status,
        200);
    // This sign-in returns a second token, which is searched for as well.
    const Answer signIn = harness.call("POST", "/v1/auth/password", {{"name", "logger"}, {"password", password}});
    ASSERT_EQ(signIn.status, 200);
    // The wrong password contains the right one, so a log line that quoted the failed try would be
    // caught by the search for the password.
    harness.call("POST", "/v1/auth/password", {{"name", "logger"}, {"password", "wrong " + password}});
    // Searched for in its encoded form, as the request body carries it.
    const std::string payload = server::base64Encode({'s', 'e', 'c', 'r', 'e', 't', '-', 's', 'a', 'v', 'e'});
    ASSERT_EQ(harness.call("PUT", "/v1/slots/s", {{"base_version", 0}, {"data", payload}}, token).status, 200);

    const std::string log = harness.log();
    // Shows that the requests were logged at all; in an empty log the search for secrets would
    // pass without meaning anything.
    EXPECT_NE(log.find("PUT /v1/slots/s 200"), std::string::npos) << log;
    for (const std::string& secret : {deviceSecret, token, signIn.body["token"].get<std::string>(), password, payload})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(SafetyApi, ServesHttpsWithTheConfiguredCertificateAndPlainHttpOnlyOnLoopback) {
    const std::filesystem::path folder = makeTempFolder("lumen-tls");
    const Certificate made = selfSignedCertificate(folder);
    const std::string& cert = made.certificateFile;
    const std::string& key = made.keyFile;
    {
        // The harness lives in this block, so the HTTPS server is gone before the configurations
        // that must be refused are tried.
        ServerHarness harness([&](server::ServerConfig& c) {
            c.insecurePlainHttp = false;
            c.certificateFile = cert;
            c.privateKeyFile = key;
        });
        EXPECT_TRUE(harness.server().tls());
        // The client is given the self-signed certificate too, since no public authority vouches
        // for it.
        const HttpClient secure("127.0.0.1", harness.server().port(), cert);
        EXPECT_EQ(secure.call("GET", "/healthz").status, 200);
        EXPECT_EQ(harness.call("GET", "/healthz").status, 0);  // plain HTTP gets no answer
    }
    struct Case {
        const char* what;
        std::function<void(server::ServerConfig&)> configure;
        std::string error;
    };
    // Each entry changes the harness's usual configuration in one respect and names a piece of the
    // message that must explain the refusal. The last one has a valid key, which leaves the
    // missing certificate file as the reason.
    const Case refused[] = {
        {"plain HTTP off loopback", [](server::ServerConfig& c) { c.address = "0.0.0.0"; }, "loopback"},
        {"HTTPS without a certificate", [](server::ServerConfig& c) { c.insecurePlainHttp = false; },
         "tls.certificate"},
        {"a certificate that cannot be read",
         [&](server::ServerConfig& c) {
             c.insecurePlainHttp = false;
             c.certificateFile = (folder / "missing.pem").string();
             c.privateKeyFile = key;
         },
         "cannot be loaded"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        try {
            ServerHarness harness(c.configure);
            // ADD_FAILURE records the failure and goes on, so the other cases still run and the
            // folder is removed; FAIL would leave the test here.
            ADD_FAILURE() << "started";
        } catch (const server::StartError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(folder);
}

// Takes one database through three states: empty, which is refused; migrated, on which the server
// starts; and marked with a version from the future, which is refused again. Each step builds on
// the one before.
TEST(SafetyApi, RefusesToStartOnASchemaThatIsNotCurrentAndMigrateBringsItUpToDate) {
    LocalPostgres& postgres = sharedPostgres();
    const std::filesystem::path folder = makeTempFolder("lumen-schema");
    server::ServerConfig config = testConfig(postgres, sharedRedis(), folder);
    // A database of its own, because the test needs it without a schema and later writes a false
    // version into it.
    config.postgresConnection = postgres.connection(postgres.createDatabase());  // never migrated
    try {
        server::GameServer refused(config);
        ADD_FAILURE() << "started on an empty schema";
    } catch (const server::StartError& e) {
        EXPECT_NE(std::string(e.what()).find("run 'lumen-server migrate'"), std::string::npos) << e.what();
    }
    // Runs the real server program, so its command line and its reading of the file are tested
    // too. The ">" empties the output file on each run, so the second run's text can be compared
    // whole.
    const std::string migrate = std::string(LUMEN_SERVER_BINARY) + " --config " + (folder / "c.toml").string() +
                                " migrate > " + (folder / "migrate.out").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program reads it.
    std::ofstream(folder / "c.toml") << tomlOf(config);
    ASSERT_EQ(std::system(migrate.c_str()), 0);
    EXPECT_NE(readText(folder / "migrate.out").find("applied 0001_"), std::string::npos);
    ASSERT_EQ(std::system(migrate.c_str()), 0);  // a second run applies nothing
    // Compared in full, so an "applied" line would fail it. The version is asked of the server
    // code, so the test still holds when migrations are added.
    EXPECT_EQ(readText(folder / "migrate.out"),
              "schema at version " + std::to_string(server::latestSchemaVersion()) + "\n");
    { server::GameServer started(config); }
    {
        // The block closes this connection before the server is started again.
        pqxx::connection connection(config.postgresConnection);
        pqxx::work work(connection);
        // 9999 lies above the version the program calls its latest, as if a newer program had
        // migrated the database.
        work.exec0("INSERT INTO schema_migrations (version, name) VALUES (9999, '9999_from_the_future')");
        work.commit();
    }
    EXPECT_THROW(server::GameServer newer(config), server::StartError);
    server::setLogFile("");
    std::filesystem::remove_all(folder);
}

TEST(SafetyApi, ServesTheVersionDocumentHealthAndMetricsOnAListenerOfTheirOwn) {
    const std::filesystem::path folder = makeTempFolder("lumen-realtime");
    // Written before the harness starts the server that is pointed at it.
    std::ofstream(folder / "realtime.json") << R"({"ZQVersion": "1.4.0", "Other": {"a": 1}})";
    ServerHarness harness([&](server::ServerConfig& c) { c.realtimeDocument = (folder / "realtime.json").string(); });
    struct Case {
        std::string path;
        int status;
        std::string text;
    };
    // The answers are JSON: a string keeps its quotes and an object is written without spaces. A
    // key that is absent gives 200 with null, while a name with a dot in it gives 404. An empty
    // text means that the body is not compared.
    const Case cases[] = {
        {"/v1/db/ZQVersion.json", 200, "\"1.4.0\""},
        {"/v1/db/Other.json", 200, "{\"a\":1}"},
        {"/v1/db/Missing.json", 200, "null"},
        {"/v1/db/a.b.json", 404, ""},
        {"/healthz", 200, R"({"postgres":"ok","redis":"ok"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer answer = harness.call("GET", c.path);
        EXPECT_EQ(answer.status, c.status);
        if (!c.text.empty()) {
            EXPECT_EQ(answer.text, c.text);
        }
    }
    // The metrics have a listener of their own, on loopback unless configured otherwise; the public port has none.
    EXPECT_EQ(harness.call("GET", "/metrics").status, 404);
    // An empty configuration shows the default, apart from what the harness sets.
    EXPECT_EQ(server::ServerConfig::parse("", "t.toml").metricsAddress, "127.0.0.1");
    EXPECT_NE(harness.server().metricsPort(), harness.server().port());
    const HttpClient metricsClient(harness.config().metricsAddress, harness.server().metricsPort());
    EXPECT_EQ(metricsClient.call("GET", "/v1/db/ZQVersion.json").status, 404) << "the metrics listener serves no API";
    const std::string metrics = harness.metrics().text;
    // The 3 are the cases above answered with 200 under this route: ZQVersion, Other and Missing.
    // The 404 is not among them, and the label holds the route's pattern instead of the path. The
    // "+Inf" bucket of a histogram counts every observation, so 1 is the single health request.
    // Changing the cases changes these numbers.
    for (const char* line : {"lumen_requests_total{route=\"/v1/db/:key.json\",code=\"200\"} 3",
                             "lumen_request_duration_seconds_bucket{route=\"/healthz\",le=\"+Inf\"} 1",
                             "# TYPE lumen_request_duration_seconds histogram", "lumen_redis_fallbacks_total 0"})
        EXPECT_NE(metrics.find(line), std::string::npos) << line << "\n" << metrics;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace servertest
