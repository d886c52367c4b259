// Leaderboards through the API: best score kept, the boards' bounds, top N with names and ranks,
// the page around the player and the player's rank, with ties sharing a rank.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ServerHarness.h"

namespace servertest {
namespace {

const std::string kStarsS = "/v1/boards/lumen.leaderboard.stars_s";
const std::string kStarsB = "/v1/boards/lumen.leaderboard.stars_b";
const std::string kEndless = "/v1/boards/lumen.leaderboard.endless_best";

// Hands back the answer unchecked, so callers can test the status themselves.
Answer post(ServerHarness& harness, const std::string& board, std::int64_t score, const std::string& token) {
    return harness.call("POST", board + "/scores", {{"score", score}}, token);
}

TEST(LeaderboardsApi, KeepsTheBestScoreAndRefusesScoresAboveTheBoardsBound) {
    ServerHarness harness;
    const std::string token = harness.newPlayer("Ada")["token"];
    // The cases run in order on one player and build on each other. `best` is the player's best on
    // that board after the post, with 0 for no score yet: "above the B bound" comes before any
    // accepted B score, so it expects 0. `improved` counts only when the status is 200.
    struct Case {
        const char* what;
        std::string board;
        // JSON rather than an integer, so that a fraction, a text or a number too large for
        // std::int64_t can be sent.
        nlohmann::json score;
        int status;
        bool improved;
        std::int64_t best;
    };
    // A whole number above the board's bound gets 422; a negative one, one too large for 64 signed
    // bits or another type gets 400. Each bound is itself accepted: 14400 passes and 14401 does
    // not.
    const Case cases[] = {
        {"first post", kStarsS, 300, 200, true, 300},
        {"lower", kStarsS, 299, 200, false, 300},
        {"equal", kStarsS, 300, 200, false, 300},
        {"higher", kStarsS, 301, 200, true, 301},
        {"the S bound", kStarsS, 14400, 200, true, 14400},
        {"above the S bound", kStarsS, 14401, 422, false, 14400},
        {"above the B bound", kStarsB, 6001, 422, false, 0},
        {"the B bound", kStarsB, 6000, 200, true, 6000},
        {"the endless bound", kEndless, 999999999999LL, 200, true, 999999999999LL},
        {"above the endless bound", kEndless, 1000000000000LL, 422, false, 999999999999LL},
        {"negative", kStarsB, -1, 400, false, 6000},
        {"above 2^63", kStarsB, nlohmann::json::parse("18446744073709551615"), 400, false, 6000},
        {"a fraction", kStarsB, 1.5, 400, false, 6000},
        {"a text", kStarsB, "12", 400, false, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call("POST", c.board + "/scores", {{"score", c.score}}, token);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        if (c.status == 200) {
            EXPECT_EQ(answer.body["improved"], c.improved);
            EXPECT_EQ(answer.body["best"], c.best);
            EXPECT_EQ(answer.body["rank"], 1);
        }
        // Asked after refused posts as well, to show that they left the stored best alone.
        const Answer me = harness.call("GET", c.board + "/me", nullptr, token);
        // A player without a score is not on the board, which is a 404 and not a score of 0.
        if (c.best == 0) {
            EXPECT_EQ(me.status, 404);
        } else {
            EXPECT_EQ(me.body["score"], c.best) << me.text;
        }
    }
    EXPECT_EQ(harness.call("POST", "/v1/boards/no.such.board/scores", {{"score", 1}}, token).status, 404);
    EXPECT_EQ(harness.call("POST", kStarsS + "/scores", {{"score", 1}}, "").status, 401);
}

// Ten players: scores 90, 80, 80, 80, 70, 60, 60, 50, 40, 30 (ties at 80 and 60).
class RankedBoard : public ::testing::Test {
protected:
    void SetUp() override {
        // The index is the player's number and also the order in which accounts are made, which
        // the order within ties depends on.
        const std::int64_t scores[] = {90, 80, 80, 80, 70, 60, 60, 50, 40, 30};
        for (int i = 0; i < 10; ++i) {
            players.push_back(harness.newPlayer("P" + std::to_string(i)));
            // A fatal failure in SetUp keeps the test body from running on a half-filled board.
            ASSERT_EQ(post(harness, kEndless, scores[i], players.back()["token"]).status, 200);
        }
    }
    std::string tokenOf(int i) const { return players[static_cast<std::size_t>(i)]["token"]; }

    // GoogleTest builds a new fixture for each test, so each starts its own server and ten
    // players, and a newcomer added by one test is not seen by the other.
    ServerHarness harness;
    std::vector<nlohmann::json> players;
};

// (rank, name) of each entry, in order.
std::vector<std::pair<int, std::string>> ranksOf(const Answer& answer) {
    std::vector<std::pair<int, std::string>> ranks;
    for (const auto& entry : answer.body["entries"]) ranks.emplace_back(entry["rank"], entry["display_name"]);
    return ranks;
}

// `ranks` and `scores` must be equally long. The size is asserted before the loop, which would
// otherwise index past a short page.
void expectRanks(const Answer& answer, const std::vector<int>& ranks, const std::vector<std::int64_t>& scores) {
    ASSERT_EQ(answer.status, 200) << answer.text;
    ASSERT_EQ(answer.body["entries"].size(), ranks.size()) << answer.text;
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        EXPECT_EQ(answer.body["entries"][i]["rank"], ranks[i]) << i;
        EXPECT_EQ(answer.body["entries"][i]["score"], scores[i]) << i;
    }
    // The whole board's count, whatever the size of the page, so this helper fits only while
    // exactly the ten players have scores.
    EXPECT_EQ(answer.body["player_count"], 10);
}

TEST_F(RankedBoard, TopNListsNamesAndSharedRanks) {
    // The limit cuts through the tie at 60: the second 60 is the seventh entry. Ranks count the
    // higher scores, so 70 with four above it is 5th and the 60s with five above are 6th.
    const Answer top = harness.call("GET", kEndless + "/top?limit=6");
    expectRanks(top, {1, 2, 2, 2, 5, 6}, {90, 80, 80, 80, 70, 60});
    // Equal scores are listed by account id, the later account first.
    EXPECT_EQ(ranksOf(top)[0].second, "P0");
    // P1, P2 and P3 tie at 80 and were created in that order, so they are listed as P3, P2, P1.
    EXPECT_EQ(ranksOf(top)[1].second, "P3");
    EXPECT_EQ(ranksOf(top)[3].second, "P1");
    expectRanks(harness.call("GET", kEndless + "/top?limit=100"), {1, 2, 2, 2, 5, 6, 6, 8, 9, 10},
                {90, 80, 80, 80, 70, 60, 60, 50, 40, 30});
    // The limit runs from 1 to 100; the values just outside it and a text are refused, not
    // clamped.
    for (const char* bad : {"?limit=0", "?limit=101", "?limit=x", "?limit=-1"})
        EXPECT_EQ(harness.call("GET", kEndless + "/top" + bad).status, 400) << bad;
    EXPECT_EQ(harness.call("GET", "/v1/boards/none/top").status, 404);
}

TEST_F(RankedBoard, AroundMeAndMyRankCountTiesAsOneRank) {
    struct Case {
        int player;
        int radius;
        std::vector<int> ranks;
        std::vector<std::int64_t> scores;
        int myRank;
    };
    // Player 5 ties with player 6 at 60 and is listed after it. With radius 2 the page is
    // therefore 70, 60 (player 6), 60 (player 5), 50, 40, with ranks 5, 6, 6, 8, 9.
    const Case cases[] = {
        {0, 1, {1, 2}, {90, 80}, 1},                       // the top: nothing above
        {2, 1, {2, 2, 2}, {80, 80, 80}, 2},                // inside a tie
        {5, 2, {5, 6, 6, 8, 9}, {70, 60, 60, 50, 40}, 6},  // listed second in a tie
        {9, 2, {8, 9, 10}, {50, 40, 30}, 10},              // the bottom: nothing below
        {4, 0, {5}, {70}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.player) + " radius " + std::to_string(c.radius));
        const Answer around =
            harness.call("GET", kEndless + "/around-me?radius=" + std::to_string(c.radius), nullptr, tokenOf(c.player));
        expectRanks(around, c.ranks, c.scores);
        // Tied entries look the same by rank and score, so only the account id shows that the
        // asking player is on the page.
        bool listed = false;
        for (const auto& entry : around.body["entries"])
            listed = listed || entry["account_id"] == players[static_cast<std::size_t>(c.player)]["account_id"];
        EXPECT_TRUE(listed);
        const Answer me = harness.call("GET", kEndless + "/me", nullptr, tokenOf(c.player));
        EXPECT_EQ(me.body["rank"], c.myRank);
        EXPECT_EQ(me.body["player_count"], 10);
    }
    // Added after the cases, which expect ten players on the board.
    const std::string newcomer = harness.newPlayer("New")["token"];
    EXPECT_EQ(harness.call("GET", kEndless + "/around-me", nullptr, newcomer).status, 404);
    EXPECT_EQ(harness.call("GET", kEndless + "/me", nullptr, newcomer).status, 404);
    // A post that ties 80 shares rank 2; the players below move down one.
    const Answer tie = post(harness, kEndless, 80, newcomer);
    EXPECT_EQ(tie.body["rank"], 2);
    // Player 4 has 70. Four scores were above it, and the newcomer's 80 makes five, so rank 5
    // becomes 6.
    EXPECT_EQ(harness.call("GET", kEndless + "/me", nullptr, tokenOf(4)).body["rank"], 6);
}

// Every thread's Redis commands share one connection per process: each answer must still be the
// asking player's own, with many asked at once.
TEST(LeaderboardsApi, ReadsMadeAtOnceEachGetTheirOwnAnswer) {
    ServerHarness harness;
    constexpr int kPlayers = 8;
    std::vector<std::string> tokens;
    for (int i = 0; i < kPlayers; ++i) {
        tokens.push_back(harness.newPlayer("Many" + std::to_string(i))["token"]);
        // All scores differ, so rank and score each identify one player: player 7 with 1007 is 1st
        // and player 0 with 1000 is 8th, which is kPlayers - i.
        ASSERT_EQ(post(harness, kEndless, 1000 + i, tokens.back()).status, 200);
    }
    // Raised by eight threads at once, hence atomic.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // `i` is captured by value because the loop changes it while threads run. The rest is captured
    // by reference, which holds because all threads are joined before those objects go.
    for (int i = 0; i < kPlayers; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 40; ++n) {
                const bool aroundMe = n % 2 == 1;
                const Answer answer =
                    harness.call("GET", kEndless + (aroundMe ? "/around-me?radius=0" : "/me"), nullptr, tokens[i]);
                // Radius 0 leaves the player's own entry alone on the page, so entry 0 can be
                // checked like the body of /me.
                const nlohmann::json& mine = aroundMe ? answer.body["entries"][0] : answer.body;
                if (answer.status != 200 || mine["score"] != 1000 + i || mine["rank"] != kPlayers - i) ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace servertest
