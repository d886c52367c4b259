// What an attacker tries against the server: floods of password guesses, a stolen session token,
// floods of connections. Each case shows the attack served without harm to the others.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "server/support/Crypto.h"

namespace servertest {
namespace {

using namespace std::chrono_literals;

TEST(Abuse, AFloodOfPasswordSignInsIsAnswered503WithRetryAfterWhileOtherRoutesServeOn) {
    ServerHarness harness([](server::ServerConfig& config) {
        config.argon2 = {8192, 2, 1};  // a hash long enough for sign-ins to queue behind one another
        config.passwordPool = {1, 2, 200ms};
    });
    const nlohmann::json player = harness.newPlayer("Victim");
    const std::string token = player["token"];
    ASSERT_EQ(harness.call("PUT", "/v1/account/credentials", {{"name", "victim"}, {"password", "correct horse"}}, token)
                  .status,
              200);
    ASSERT_EQ(harness.call("PUT", "/v1/slots/main", {{"base_version", 0}, {"data", "AAAA"}}, token).status, 200);

    std::atomic<int> refused{0}, wrong{0}, other{0};
    std::atomic<bool> retryAfterGiven{true};
    std::vector<std::thread> guessers;
    for (int i = 0; i < 16; ++i)
        guessers.emplace_back([&] {
            for (int attempt = 0; attempt < 4; ++attempt) {
                const Answer answer =
                    harness.call("POST", "/v1/auth/password", {{"name", "victim"}, {"password", "guess" + std::to_string(attempt)}});
                if (answer.status == 503) {
                    ++refused;
                    if (answer.header("Retry-After").empty() || std::stoi(answer.header("Retry-After")) < 1)
                        retryAfterGiven = false;
                } else if (answer.status == 401) {
                    ++wrong;
                } else {
                    ++other;
                }
            }
        });
    int slotReads = 0;
    for (int i = 0; i < 10; ++i) slotReads += harness.call("GET", "/v1/slots/main", nullptr, token).status == 200;
    for (std::thread& guesser : guessers) guesser.join();

    EXPECT_EQ(slotReads, 10);
    EXPECT_GT(refused.load(), 0) << "every guess waited its turn for a hash";
    EXPECT_GT(wrong.load(), 0) << "the pool checked none";
    EXPECT_EQ(other.load(), 0);
    EXPECT_TRUE(retryAfterGiven.load());
    // Once the flood is over, the owner signs in.
    const Answer owner = harness.call("POST", "/v1/auth/password", {{"name", "victim"}, {"password", "correct horse"}});
    EXPECT_EQ(owner.status, 200) << owner.text;
}

}  // namespace
}  // namespace servertest
