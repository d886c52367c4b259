// Faults of the engines and of the server itself: Redis killed mid-run (ranks stay right, from
// PostgreSQL, and Redis is refilled when it is back), PostgreSQL restarted (503, then recovery),
// the server killed during a slot-set commit (the previous set stays whole), and SIGTERM letting
// the request in flight finish.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include <hiredis.h>

#include "ServerHarness.h"
#include "server/support/Crypto.h"

namespace servertest {
namespace {

const std::string kEndless = "/v1/boards/lumen.leaderboard.endless_best";

// Keeps the order of the entries, so comparing with a list checks the order of the page as well as
// its scores. The answer must be a board page with "entries"; check its status first.
std::vector<std::int64_t> scoresOf(const Answer& answer) {
    std::vector<std::int64_t> scores;
    for (const auto& entry : answer.body["entries"]) scores.push_back(entry["score"]);
    return scores;
}

std::vector<std::int64_t> ranksOf(const Answer& answer) {
    std::vector<std::int64_t> ranks;
    for (const auto& entry : answer.body["entries"]) ranks.push_back(entry["rank"]);
    return ranks;
}

// Reads one value from the metrics text. The leading newline ties the name to the start of a line
// and the trailing space keeps a longer name from matching. The 2 added to the name's size skips
// those two characters, so the number starts right there. A metric that is not listed reads as 0.
std::uint64_t metric(const ServerHarness& harness, const std::string& name) {
    const std::string text = harness.metrics().text;
    const auto at = text.find("\n" + name + " ");
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + name.size() + 2));
}

TEST(Faults, RedisKilledMidRunLeavesRanksRightFromPostgresAndIsRefilledWhenBack) {
    LocalRedis redis;
    ServerHarness harness(sharedPostgres(), redis);
    std::vector<nlohmann::json> players;
    // Ranks are one plus the number of higher scores, so these four start at 1, 2, 2 and 4.
    for (const std::int64_t score : {50, 40, 40, 30}) {
        players.push_back(harness.newPlayer("P" + std::to_string(players.size())));
        ASSERT_EQ(harness.call("POST", kEndless + "/scores", {{"score", score}}, players.back()["token"]).status, 200);
    }
    // The page to compare with: the same request is made again after the kill and must give the
    // same body, names and order included.
    const Answer before = harness.call("GET", kEndless + "/top?limit=10");
    ASSERT_EQ(metric(harness, "lumen_redis_fallbacks_total"), 0u);

    redis.kill();
    const Answer during = harness.call("GET", kEndless + "/top?limit=10");
    ASSERT_EQ(during.status, 200) << during.text;
    EXPECT_EQ(during.body, before.body);
    // players[2] has 40 and only the 50 is above it, so the rank is 2 despite the tie.
    EXPECT_EQ(harness.call("GET", kEndless + "/me", nullptr, players[2]["token"]).body["rank"], 2);
    // A post while Redis is down is kept, and ranked.
    const Answer posted = harness.call("POST", kEndless + "/scores", {{"score", 45}}, players[3]["token"]);
    ASSERT_EQ(posted.status, 200) << posted.text;
    // The player who had 30 now has 45, below the 50 only. The board is 50, 45, 40, 40 from here
    // on.
    EXPECT_EQ(posted.body["rank"], 2);
    const Answer around = harness.call("GET", kEndless + "/around-me?radius=1", nullptr, players[2]["token"]);
    // One entry on each side of players[2]. Of two equal scores the later account is listed first,
    // so the 45 stands above and the other 40 below.
    EXPECT_EQ(scoresOf(around), (std::vector<std::int64_t>{45, 40, 40}));
    EXPECT_EQ(ranksOf(around), (std::vector<std::int64_t>{2, 3, 3}));
    // Four requests have needed the board since the kill: top, me, the post and around-me. The
    // check is a lower bound, so a request may count more than once.
    EXPECT_GE(metric(harness, "lumen_redis_fallbacks_total"), 4u);
    EXPECT_NE(harness.log().find("leaderboards answer from PostgreSQL"), std::string::npos);
    EXPECT_EQ(harness.call("GET", "/healthz").body["redis"], "down");

    // Back, empty: the board is refilled from PostgreSQL, the post made during the outage included.
    redis.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past the pause after a failure
    // Read after the pause and just before the next request, so an unchanged value further down
    // shows that this request did not fall back.
    const std::uint64_t fallbacks = metric(harness, "lumen_redis_fallbacks_total");
    const Answer after = harness.call("GET", kEndless + "/top?limit=10");
    // The outage's 45 stands in place of that player's 30, which Redis could only have learnt from
    // PostgreSQL, as it keeps nothing on disk.
    EXPECT_EQ(scoresOf(after), (std::vector<std::int64_t>{50, 45, 40, 40}));
    EXPECT_EQ(ranksOf(after), (std::vector<std::int64_t>{1, 2, 3, 3}));
    EXPECT_EQ(metric(harness, "lumen_redis_fallbacks_total"), fallbacks);
    EXPECT_EQ(metric(harness, "lumen_board_rebuilds_total"), 2u);  // once at the first read, once now
}

// Redis forgets its scripts when it restarts or is told to (SCRIPT FLUSH): each is sent again by
// its text, and nothing falls back to PostgreSQL or to per-process limits.
TEST(Faults, ScriptsFlushedFromRedisAreSentAgainByTheirText) {
    LocalRedis redis;
    // At 0.01 tokens a second one token takes 100 s to come back, so the burst of 3 is all the
    // player can spend in this test: the post, around-me and one account read. The fourth request
    // gets 429.
    ServerHarness harness(sharedPostgres(), redis, [](server::ServerConfig& config) {
        config.tokenRatePerSecond = 0.01;  // too small a burst to spend ahead: every spend runs the script
        config.tokenBurst = 3;
    });
    // Uses a connection of its own to the same socket, apart from the server's. An ASSERT that
    // fails in here leaves only the lambda, which must return void for it to compile.
    auto flushScripts = [&] {
        redisContext* context = redisConnectUnix(redis.socket().c_str());
        ASSERT_TRUE(context != nullptr && context->err == 0);
        auto* reply = static_cast<redisReply*>(redisCommand(context, "SCRIPT FLUSH"));
        ASSERT_TRUE(reply != nullptr && reply->type == REDIS_REPLY_STATUS);
        freeReplyObject(reply);
        redisFree(context);
    };
    const std::string token = harness.newPlayer("Flush")["token"];
    ASSERT_EQ(harness.call("POST", kEndless + "/scores", {{"score", 500}}, token).status, 200);
    // The post has run its scripts by now, so the server has reason to believe they are loaded
    // when the next read finds them gone.
    flushScripts();
    const Answer around = harness.call("GET", kEndless + "/around-me?radius=1", nullptr, token);
    ASSERT_EQ(around.status, 200) << around.text;
    EXPECT_EQ(scoresOf(around), (std::vector<std::int64_t>{500}));
    flushScripts();
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, token).status, 200);  // the token's third spend
    // The 429 shows that the count in Redis outlived the flush: a limiter that had started afresh
    // would have let this request through.
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, token).status, 429);
    flushScripts();
    EXPECT_EQ(harness.call("GET", kEndless + "/top").status, 200);  // spent ahead: the batch runs the script
    // Gives the batch time to reach Redis before the metric and the log are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(metric(harness, "lumen_redis_fallbacks_total"), 0u);
    EXPECT_EQ(harness.log().find("per process"), std::string::npos) << harness.log();
}

TEST(Faults, PostgresRestartedAnswers503ThenRecovers) {
    // A cluster of its own, because the test stops it; the shared one serves other tests too.
    LocalPostgres postgres;
    ServerHarness harness(postgres, sharedRedis());
    const nlohmann::json player = harness.newPlayer("Pat");
    const std::string token = player["token"];
    // Creates the slot at version 1, which the PUT in the list below names as its base.
    ASSERT_EQ(harness.call("PUT", "/v1/slots/s", {{"base_version", 0}, {"data", "AAEC"}}, token).status, 200);

    struct Request {
        const char* method;
        std::string path;
        nlohmann::json body;
    };
    // The list is sent twice, first with PostgreSQL stopped and then with it running. The PUT can
    // succeed the second time only if the first try left the slot at version 1.
    const Request requests[] = {
        {"GET", "/v1/slots/s", nullptr},
        {"PUT", "/v1/slots/s", {{"base_version", 1}, {"data", "AAED"}}},
        {"POST", kEndless + "/scores", {{"score", 10}}},
        {"GET", kEndless + "/top", nullptr},
        {"POST", "/v1/auth/device", {{"device_id", "device-during-outage"}, {"device_secret", server::randomToken()}}},
        {"GET", "/healthz", nullptr},
    };
    // Returns once the postmaster has gone, so no request in the loop can still reach it.
    postgres.stop();
    for (const Request& r : requests) {
        SCOPED_TRACE(r.path);
        const Answer answer = harness.call(r.method, r.path, r.body, token);
        EXPECT_EQ(answer.status, 503) << answer.text;
        if (r.path != "/healthz") {
            EXPECT_EQ(answer.header("Retry-After"), "1");
        }
    }
    postgres.start();
    // Every request succeeds at once: connections broken by the restart are re-opened before use.
    for (const Request& r : requests) {
        SCOPED_TRACE(r.path);
        const Answer answer = harness.call(r.method, r.path, r.body, token);
        EXPECT_EQ(answer.status, 200) << answer.text;
    }
    // Version 1 plus exactly one applied PUT. A write kept from the outage would have made the
    // second PUT's base out of date.
    EXPECT_EQ(harness.call("GET", "/v1/slots/s", nullptr, token).body["version"], 2);
}

// Waits until a backend of the given database waits for a lock; false after 10 s.
bool someoneWaitsForALock(pqxx::connection& observer) {
    // 1000 turns of 10 ms make the 10 s. The observer must be connected to the database under
    // test, since the query looks only at backends of its own database.
    for (int i = 0; i < 1000; ++i) {
        // A new nontransaction each turn: inside one transaction PostgreSQL may keep showing the
        // activity it saw first.
        pqxx::nontransaction work(observer);
        const auto rows =
            work.exec("SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'");
        if (!rows.empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Builds the body of a whole-set PUT. Each slot gets the same base version and payload, in the
// order of the names. A base of 0 creates the slots; after that it must be the version they have.
nlohmann::json slotSet(const std::vector<std::string>& names, std::int64_t base, const std::string& payload) {
    nlohmann::json slots = nlohmann::json::array();
    for (const std::string& name : names)
        slots.push_back({{"name", name},
                         {"base_version", base},
                         {"data", server::base64Encode(std::vector<std::uint8_t>(payload.begin(), payload.end()))}});
    return {{"slots", slots}};
}

TEST(Faults, TheServerKilledDuringASlotSetCommitLeavesThePreviousSetWhole) {
    const std::filesystem::path folder = makeTempFolder("lumen-kill");
    const server::ServerConfig config = testConfig(sharedPostgres(), sharedRedis(), folder);
    // Held by pointer, so that a second server can take the place of the killed one on the same
    // configuration and database.
    auto process = std::make_unique<ServerProcess>(config, folder);
    const HttpClient client("127.0.0.1", process->port());
    const std::string token =
        client
            .call("POST", "/v1/auth/device",
                  nlohmann::json{{"device_id", "device-killed-mid-commit"}, {"device_secret", server::randomToken()}})
            .body["token"];
    const std::vector<std::string> names = {"one", "two", "three", "four"};
    ASSERT_EQ(client.call("PUT", "/v1/slots", slotSet(names, 0, "first set"), token).status, 200);

    // Hold the last slot's row, so that the commit of the next set stops after writing three slots.
    pqxx::connection holder(config.postgresConnection);
    pqxx::work hold(holder);
    hold.exec("SELECT 1 FROM slots WHERE name = 'four' FOR UPDATE");
    // Runs on another thread because the call cannot return while the row is locked.
    auto pending = std::async(std::launch::async,
                              [&] { return client.call("PUT", "/v1/slots", slotSet(names, 1, "second set"), token); });
    pqxx::connection observer(config.postgresConnection);
    // The kill must not come earlier: before the server waits for the lock, perhaps no slot has
    // been written and the test would show nothing.
    ASSERT_TRUE(someoneWaitsForALock(observer));
    process->signal(SIGKILL);
    // A death by signal is reported as 128 plus the signal's number, here 128 + 9 = 137.
    EXPECT_EQ(process->waitForExit(), 128 + SIGKILL);
    EXPECT_EQ(pending.get().status, 0);  // no answer
    // Released only after the server is dead; with the lock free earlier, it could have finished
    // the commit.
    hold.abort();

    // PostgreSQL ends the dead client's transaction; a new server sees the first set, whole.
    for (int i = 0; i < 500; ++i) {
        // Waits up to 5 s until every other backend of this database is idle or gone. The holder's
        // connection is idle after its abort, and the observer leaves itself out by pid.
        pqxx::nontransaction work(observer);
        if (work.exec("SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"
                      " AND state <> 'idle'")
                .empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The new process may listen on another port, hence the new client. The token still works, as
    // the reads below need it.
    process = std::make_unique<ServerProcess>(config, folder);
    const HttpClient again("127.0.0.1", process->port());
    for (const std::string& name : names) {
        const Answer read = again.call("GET", "/v1/slots/" + name, std::string(), token);
        ASSERT_EQ(read.status, 200) << read.text;
        // Checked for all four: a set written in part would show version 2 for the first three
        // names and 1 for "four".
        EXPECT_EQ(read.body["version"], 1) << name;
        EXPECT_EQ(read.body["data"], server::base64Encode({'f', 'i', 'r', 's', 't', ' ', 's', 'e', 't'})) << name;
    }
    process.reset();
    std::filesystem::remove_all(folder);
}

TEST(Faults, SigtermLetsTheRequestInFlightFinish) {
    const std::filesystem::path folder = makeTempFolder("lumen-term");
    const server::ServerConfig config = testConfig(sharedPostgres(), sharedRedis(), folder);
    ServerProcess process(config, folder);
    const HttpClient client("127.0.0.1", process.port());
    const std::string token =
        client
            .call("POST", "/v1/auth/device",
                  nlohmann::json{{"device_id", "device-at-shutdown"}, {"device_secret", server::randomToken()}})
            .body["token"];
    ASSERT_EQ(client.call("PUT", "/v1/slots/s", nlohmann::json{{"base_version", 0}, {"data", ""}}, token).status, 200);

    pqxx::connection holder(config.postgresConnection);
    pqxx::work hold(holder);
    // Keeps the PUT below in flight for as long as the test wants, since it needs this row.
    hold.exec("SELECT 1 FROM slots WHERE name = 's' FOR UPDATE");
    auto pending = std::async(std::launch::async, [&] {
        return client.call("PUT", "/v1/slots/s", nlohmann::json{{"base_version", 1}, {"data", "AAEC"}}, token);
    });
    pqxx::connection observer(config.postgresConnection);
    ASSERT_TRUE(someoneWaitsForALock(observer));
    process.signal(SIGTERM);
    // Time for the server to act on the signal and stop listening before the next request tries
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(client.call("GET", "/healthz").status, 0);  // no longer accepting
    // The lock is let go only after the refused health check, so the PUT was surely still
    // unfinished when the server stopped accepting.
    hold.abort();
    const Answer finished = pending.get();
    EXPECT_EQ(finished.status, 200) << finished.text;
    EXPECT_EQ(finished.body["version"], 2);
    // 0 is a normal end; dying of the signal itself would give 128 + 15 = 143.
    EXPECT_EQ(process.waitForExit(), 0);
    EXPECT_NE(readText(config.logFile).find("received SIGTERM"), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace servertest
