// Endless runs from the server's seed: a run is started for a token and a seed, played from that
// seed's board and posted once under its token; the server replays the moves and keeps only a
// true run on the endless board. Every other post is refused with its reason, counted in /metrics.
#include <gtest/gtest.h>

#include <pqxx/pqxx>

#include <functional>
#include <map>

#include "ServerHarness.h"
#include "rules/EndlessRun.h"

namespace servertest {
namespace {

// Path prefix for the board's /top and /scores; the id in it must stay the same as the one
// verifiedEndlessBoard looks for.
const std::string kEndless = "/v1/boards/lumen.leaderboard.endless_best";

// Turns on verified runs for the endless board alone. Without it a start is answered 404, as the
// last test shows.
void verifiedEndlessBoard(server::ServerConfig& config) {
    for (server::BoardDefinition& board : config.boards)
        if (board.id == "lumen.leaderboard.endless_best") board.runs = true;
}

struct IssuedRun {  // what a start answers
    std::string token;
    std::uint64_t seed = 0;
};

// ASSERT macros return without a value and cannot be used in a function with a result, so a failed
// start is reported by EXPECT and returns an empty token. Going on would read fields that a
// refusal need not have.
IssuedRun startRun(ServerHarness& harness, const std::string& session) {
    const Answer answer = harness.call("POST", "/v1/endless-runs", nullptr, session);
    EXPECT_EQ(answer.status, 200) << answer.text;
    if (answer.status != 200) return {};
    EXPECT_GT(answer.body["expires_at_ms"].get<std::int64_t>(), 0);
    return {answer.body["token"].get<std::string>(), answer.body["seed"].get<std::uint64_t>()};
}

// A run played to its end from the seed, as a player who waits for every refill.
nlohmann::json playedRun(std::uint64_t seed, std::uint64_t player = 1) {
    const std::vector<rules::EndlessMove> moves = rules::randomEndlessRun(seed, player, rules::kMaxEndlessMoves);
    // The score comes from replaying the same moves with the shared rules, so the server's own
    // replay must reach the same number.
    return {{"moves", rules::encodeEndlessMoves(moves)}, {"score", rules::replayEndlessRun(seed, moves).score}};
}

// A cell of the seed's start board without a same-coloured neighbour.
int loneCell(std::uint64_t seed) {
    rules::EndlessDraws draws(seed);
    const std::string start = rules::endlessStartLayout(draws);
    // Cells are stored column by column: column 3, row 4 is index 34. Outside the board the answer
    // is 'x', which matches no bead, so edge cells need no special handling.
    const auto at = [&](int col, int row) {
        return col < 0 || col > 9 || row < 0 || row > 9 ? 'x' : start[col * 10 + row];
    };
    for (int col = 0; col < 10; ++col)
        for (int row = 0; row < 10; ++row) {
            const char c = at(col, row);
            if (at(col - 1, row) != c && at(col + 1, row) != c && at(col, row - 1) != c && at(col, row + 1) != c)
                return col * 10 + row;
        }
    // ADD_FAILURE marks the test failed but does not stop it, so a cell still has to be returned.
    ADD_FAILURE() << "a start board without a lone bead";
    return 0;
}

Answer postRun(ServerHarness& harness, const IssuedRun& run, const nlohmann::json& body, const std::string& session) {
    return harness.call("POST", "/v1/endless-runs/" + run.token, body, session);
}

TEST(EndlessRunsApi, ATrueRunIsKeptWithTheServersScoreAndEveryOtherPostIsRefused) {
    ServerHarness harness(verifiedEndlessBoard);
    const std::string ann = harness.newPlayer("Ann")["token"];

    const IssuedRun run = startRun(harness, ann);
    ASSERT_EQ(run.token.size(), 64u);
    // Integers below 2^53 survive a JSON reader that keeps numbers as doubles; a larger seed could
    // be rounded there and give another board.
    ASSERT_LT(run.seed, std::uint64_t{1} << 53);
    const nlohmann::json played = playedRun(run.seed);
    const Answer kept = postRun(harness, run, played, ann);
    ASSERT_EQ(kept.status, 200) << kept.text;
    EXPECT_EQ(kept.body["score"], played["score"]);
    // This is Ann's first run and the board was empty, so her best is this score and her rank is
    // 1.
    EXPECT_EQ(kept.body["best"], played["score"]);
    EXPECT_EQ(kept.body["rank"], 1);
    const Answer top = harness.call("GET", kEndless + "/top");
    ASSERT_EQ(top.body["entries"].size(), 1u);
    EXPECT_EQ(top.body["entries"][0]["score"], played["score"]);

    // Each case starts a run of its own (unless it reuses one) and posts what it says.
    const auto text = [](const std::vector<rules::EndlessMove>& m) { return rules::encodeEndlessMoves(m); };
    // An empty reason accepts whichever one the server gives, and reuse posts under the token of
    // the run kept above. The body is built from the run it is posted for, since most cases need
    // moves that fit its seed.
    struct Case {
        const char* what;
        const char* reason;
        std::function<nlohmann::json(const IssuedRun&)> body;
        bool reuse = false;
    };
    // The first case leaves its reason open because where another seed's moves stop fitting
    // depends on both boards.
    const std::vector<Case> cases = {
        {"the run of another seed", "", [&](const IssuedRun&) { return played; }},
        {"a claim above the run's score", "wrong_claim",
         [&](const IssuedRun& r) {
             nlohmann::json body = playedRun(r.seed);
             // The moves stay true and only the claim is raised, so the refusal can come from
             // nothing but the score.
             body["score"] = body["score"].get<std::int64_t>() + 2;
             return body;
         }},
        {"an altered refill", "bad_refill",
         [&](const IssuedRun& r) {
             std::vector<rules::EndlessMove> own =
                 *rules::decodeEndlessMoves(playedRun(r.seed)["moves"].get<std::string>());
             own.front().fills = 1;  // no piece is free at the first move
             return nlohmann::json{{"moves", text(own)}, {"score", 0}};
         }},
        {"a press on a lone bead", "impossible_move",
         [&](const IssuedRun& r) {
             return nlohmann::json{{"moves", text({{static_cast<std::uint8_t>(loneCell(r.seed)), 0}})}, {"score", 0}};
         }},
        {"a move after the end", "after_end",
         [&](const IssuedRun& r) {
             std::vector<rules::EndlessMove> own =
                 *rules::decodeEndlessMoves(playedRun(r.seed)["moves"].get<std::string>());
             // The run was played to its end, so even a copy of its first move is one too many.
             own.push_back(own.front());
             return nlohmann::json{{"moves", text(own)}, {"score", 0}};
         }},
        {"malformed moves", "malformed",
         [&](const IssuedRun&) {
             return nlohmann::json{{"moves", "41x2"}, {"score", 0}};
         }},
        {"more moves than beads", "too_long",
         [&](const IssuedRun&) {
             // A press takes at least two beads, so without refills 51 moves would need 102 and
             // the start board has 100. The length must be judged before the moves, or the answer
             // would be about a press instead.
             return nlohmann::json{{"moves", text(std::vector<rules::EndlessMove>(51, {0, 0}))}, {"score", 0}};
         }},
        {"a token used already", "reused_run", [&](const IssuedRun&) { return played; }, true},
    };
    // Counts refusals by the reason actually answered, including the case whose reason is open,
    // for comparison with /metrics at the end.
    std::map<std::string, int> refused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IssuedRun target = c.reuse ? run : startRun(harness, ann);
        const Answer answer = postRun(harness, target, c.body(target), ann);
        EXPECT_EQ(answer.status, 422) << answer.text;
        const std::string reason = answer.body.value("reason", "");
        if (*c.reason != '\0') {
            EXPECT_EQ(reason, c.reason);
        }
        ++refused[reason];
    }

    // Another player's token, an unknown one and an expired one.
    const std::string bea = harness.newPlayer("Bea")["token"];
    // The moves are true for this seed, so only the owner is wrong. The reason is the same as for
    // a token that was never issued.
    const IssuedRun annsRun = startRun(harness, ann);
    EXPECT_EQ(postRun(harness, annsRun, playedRun(annsRun.seed), bea).body["reason"], "unknown_run");
    EXPECT_EQ(postRun(harness, {std::string(64, 'a'), 0}, played, bea).body["reason"], "unknown_run");
    const IssuedRun late = startRun(harness, bea);
    {
        auto db = harness.database();
        // A nontransaction commits each statement as it runs, so the server sees the expiry before
        // the post below.
        pqxx::nontransaction work(*db);
        work.exec("UPDATE endless_runs SET expires_at = now() - interval '1 second' WHERE token = '" + late.token +
                  "'");
    }
    const Answer expired = postRun(harness, late, playedRun(late.seed), bea);
    EXPECT_EQ(expired.status, 422);
    EXPECT_EQ(expired.body["reason"], "expired_run");
    // These posts were made outside the loop and are added by hand: two unknown runs and one
    // expired. Any further refused post in this test must be added too, or the totals below will
    // not match.
    refused["unknown_run"] += 2;
    ++refused["expired_run"];

    // A plain post never reaches the board, and the board holds the one true run.
    EXPECT_EQ(harness.call("POST", kEndless + "/scores", {{"score", 999}}, bea).status, 403);
    // Still one entry: Ann's refused posts and Bea's attempts left nothing behind.
    EXPECT_EQ(harness.call("GET", kEndless + "/top").body["entries"].size(), 1u);
    const std::string metrics = harness.metrics().text;
    // Looks for the full line with its count, such as
    // lumen_refused_runs_total{reason="unknown_run"} 2.
    for (const auto& [reason, count] : refused)
        EXPECT_NE(metrics.find("lumen_refused_runs_total{reason=\"" + reason + "\"} " + std::to_string(count)),
                  std::string::npos)
            << reason << " " << count << "\n"
            << metrics;
}

TEST(EndlessRunsApi, WithoutABoardOfVerifiedRunsNoRunIsStarted) {
    // The harness keeps its default configuration here, in which no board takes verified runs.
    ServerHarness harness;
    const std::string ann = harness.newPlayer("Ann")["token"];
    EXPECT_EQ(harness.call("POST", "/v1/endless-runs", nullptr, ann).status, 404);
    // Without a session the answer is 401 although the board is missing here as well, so the
    // session is checked first.
    EXPECT_EQ(harness.call("POST", "/v1/endless-runs", nullptr, "").status, 401);
}

}  // namespace
}  // namespace servertest
