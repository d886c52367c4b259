// Stage results proved by their lines of play: the server replays each line on the shipped stage
// and keeps only what the replay reaches; the star boards are the sums of the verified stars.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "ServerHarness.h"
#include "rules/PlayLine.h"
#include "server/domain/StageBook.h"

namespace servertest {
namespace {

// The ids at the end of these two paths must match the ones verifiedStarBoards looks for, or the
// requests would go to boards it has not switched over.
const std::string kStarsS = "/v1/boards/lumen.leaderboard.stars_s";
const std::string kStarsB = "/v1/boards/lumen.leaderboard.stars_b";

// Passed to ServerHarness to change the configuration: it ties each star board to the set whose
// verified stars it sums. Boards with other ids keep their settings.
void verifiedStarBoards(server::ServerConfig& config) {
    for (server::BoardDefinition& board : config.boards) {
        if (board.id == "lumen.leaderboard.stars_s") board.stars = "S";
        if (board.id == "lumen.leaderboard.stars_b") board.stars = "B";
    }
}

// Loaded on first use and kept for the rest of the process, so the tests take layouts and star
// thresholds from the shipped files instead of from copied figures.
const server::StageBook& book() {
    static const server::StageBook shipped(LUMEN_SOURCE_DIR "/assets");
    return shipped;
}

std::string pressText(int cell) {
    return rules::encodeLine(std::vector<std::uint8_t>{static_cast<std::uint8_t>(cell)});
}

// The decoded line is dereferenced unchecked, so callers must pass text that decodes, such as
// presses built by pressText. The malformed claims below are therefore edited as text and do not
// pass through here.
rules::PlayLineReplay replayOf(const std::string& layout, const std::string& line) {
    return rules::replayLine(layout, *rules::decodeLine(line));
}

// A line of random moves from the start of the layout, `presses` long at most (to the end when
// -1), each press chosen among the cells that play a move.
std::string randomLine(const std::string& layout, std::mt19937& random, int presses = -1) {
    std::string line;
    for (int made = 0; presses < 0 || made < presses; ++made) {
        std::vector<int> moves;
        // Each candidate is tried by replaying the whole line so far plus that one press, so a
        // chosen move is valid on the board as the earlier presses left it.
        for (int cell = 0; cell < 100; ++cell)
            if (replayOf(layout, line + pressText(cell)).ok()) moves.push_back(cell);
        // Besides ending the line, this keeps moves.size() - 1 below from wrapping round on an
        // empty list; the distribution's upper bound is inclusive.
        if (moves.empty()) break;
        line += pressText(moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(random)]);
    }
    return line;
}

// The score and bead count come from the replay itself, so the claim is true until a test alters
// it. The stage must exist, as its pointer is dereferenced; claims for unknown stages start from
// stage 0 and are renumbered afterwards.
nlohmann::json claimOf(char set, int stage, const std::string& line) {
    const rules::PlayLineReplay replay = replayOf(book().stage(set, stage)->beaddata, line);
    return {{"set", std::string(1, set)},
            {"stage", stage},
            {"line", line},
            {"score", replay.score},
            {"beads_cleared", replay.beadsCleared}};
}

// The first cell whose press after `prefix` fails with `fault`; -1 when none does.
int cellFailing(const std::string& layout, const std::string& prefix, rules::PlayLineReplay::Fault fault) {
    for (int cell = 0; cell < 100; ++cell)
        if (replayOf(layout, prefix + pressText(cell)).fault == fault) return cell;
    return -1;
}

TEST(StageResultsApi, KeepsOnlyWhatTheLineReplaysTo) {
    ServerHarness harness(verifiedStarBoards);
    const std::string token = harness.newPlayer("Ada")["token"];
    // The fixed seed repeats the same line from run to run, but std::uniform_int_distribution may
    // choose differently in another standard library. Expected figures are therefore computed from
    // the line, not written out.
    std::mt19937 random(7);
    const std::string layout0 = book().stage('S', 0)->beaddata;
    const std::string whole = randomLine(layout0, random);
    ASSERT_TRUE(replayOf(layout0, whole).ended);
    // A press takes two characters, so the cut is rounded down to an even length: 70 characters
    // give 35, then 34, which is 17 whole presses.
    const std::string half = whole.substr(0, whole.size() / 2 & ~std::size_t{1});

    const nlohmann::json shortLine = claimOf('S', 0, half);
    nlohmann::json wrongScore = claimOf('S', 0, whole), wrongBeads = claimOf('S', 0, whole);
    wrongScore["score"] = wrongScore["score"].get<int>() + 2;
    wrongBeads["beads_cleared"] = wrongBeads["beads_cleared"].get<int>() - 1;
    nlohmann::json lone = claimOf('S', 0, half), empty = claimOf('S', 0, half), afterEnd = claimOf('S', 0, whole);
    using Fault = rules::PlayLineReplay::Fault;
    const int loneCell = cellFailing(layout0, "", Fault::LoneBead);
    ASSERT_NE(loneCell, -1) << "stage 1 has a bead without a neighbour of its colour";
    // The line is replaced, and both figures are set to what a line with no successful press
    // earns, so the move is what is wrong with this claim.
    lone["line"] = pressText(loneCell);
    lone["score"] = lone["beads_cleared"] = 0;
    // A cell the first press emptied.
    const std::string first = whole.substr(0, 2);
    const int emptyCell = cellFailing(layout0, first, Fault::EmptyCell);
    ASSERT_NE(emptyCell, -1);
    // The figures are those of the valid first press; the failing second press is then added to
    // the text alone.
    empty = claimOf('S', 0, first);
    empty["line"] = first + pressText(emptyCell);
    // The whole line was asserted to end the game, so repeating its first press puts a move after
    // the end.
    afterEnd["line"] = whole + whole.substr(0, 2);
    nlohmann::json truncated = claimOf('S', 0, half), oversized = claimOf('S', 0, half),
                   letters = claimOf('S', 0, half);
    // Dropping one character leaves half a press at the end of the line.
    truncated["line"] = half.substr(0, half.size() - 1);
    // Two characters past the limit keep the length even if the limit is even, so the text is too
    // long without also ending in half a press.
    oversized["line"] = std::string(rules::kMaxLineText + 2, '0');
    letters["line"] = "0a";
    nlohmann::json unknown = claimOf('S', 0, half), unknownB = claimOf('S', 0, half), badSet = claimOf('S', 0, half);
    unknown["stage"] = 4800;
    unknownB["set"] = "B";
    unknownB["stage"] = 2000;
    badSet["set"] = "E";

    struct Case {
        const char* what;
        nlohmann::json claim;
        int status;
        const char* reason;
    };
    // The order matters, because the cases share one player and one stage. The half line is stored
    // first, so sending it again gives 409; the refused claims must leave it in place; the whole
    // line then replaces it, and the half line gives 409 once more.
    const Case cases[] = {
        {"a true line that stops before the end", shortLine, 200, ""},
        {"the same line again", shortLine, 409, ""},
        {"a claim above what the line reaches", wrongScore, 422, "wrong_claim"},
        {"a claim below what the line reaches", wrongBeads, 422, "wrong_claim"},
        {"a press on a bead alone", lone, 422, "impossible_move"},
        {"a press on an empty cell", empty, 422, "impossible_move"},
        {"a press after the end", afterEnd, 422, "after_end"},
        {"a truncated line", truncated, 422, "malformed"},
        {"a line that is not digits", letters, 422, "malformed"},
        {"a line above the longest a board allows", oversized, 422, "too_long"},
        {"an S stage past the set", unknown, 422, "unknown_stage"},
        {"a B stage past the set", unknownB, 422, "unknown_stage"},
        {"no such set", badSet, 400, ""},
        {"the whole true line", claimOf('S', 0, whole), 200, ""},
        {"the shorter line after the longer", shortLine, 409, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call("POST", "/v1/stage-results", c.claim, token);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        // The reason is compared for 422 answers alone; the empty reasons in the other rows are
        // placeholders.
        if (c.status == 422) {
            EXPECT_EQ(answer.body.value("reason", ""), c.reason) << answer.text;
        }
    }

    // The server's own figures: the replay's result, and stars by the stage's thresholds.
    const rules::PlayLineReplay replay = replayOf(layout0, whole);
    const Answer results = harness.call("GET", "/v1/stage-results", nullptr, token);
    ASSERT_EQ(results.status, 200) << results.text;
    ASSERT_EQ(results.body["results"].size(), 1u) << results.text;
    const nlohmann::json& kept = results.body["results"][0];
    EXPECT_EQ(kept["set"], "S");
    EXPECT_EQ(kept["stage"], 0);
    EXPECT_EQ(kept["score"], replay.score);
    EXPECT_EQ(kept["beads_cleared"], replay.beadsCleared);
    const int stars = book().stage('S', 0)->starsFor(replay.score);
    EXPECT_EQ(kept["stars"], stars);
    if (stars > 0) {
        // The default of -1 makes an answer without a score fail the comparison instead of passing
        // as zero.
        EXPECT_EQ(harness.call("GET", kStarsS + "/me", nullptr, token).body.value("score", -1), stars);
    }
    auto database = harness.database();
    pqxx::work read(*database);
    // exec1 throws unless there is exactly one row, so this also proves that the longer line
    // replaced the shorter one instead of being stored beside it.
    EXPECT_EQ(read.exec1("SELECT line FROM stage_results")[0].as<std::string>(), whole);

    const std::string metrics = harness.metrics().text;
    // The counts follow from the table: two cases for each of these reasons, and one each for the
    // two reasons below. The 400 for the unknown set carries no reason to count.
    for (const char* reason : {"wrong_claim", "impossible_move", "malformed", "unknown_stage"})
        EXPECT_NE(metrics.find("lumen_refused_lines_total{reason=\"" + std::string(reason) + "\"} 2"),
                  std::string::npos)
            << reason << "\n"
            << metrics;
    for (const char* reason : {"after_end", "too_long"})
        EXPECT_NE(metrics.find("lumen_refused_lines_total{reason=\"" + std::string(reason) + "\"} 1"),
                  std::string::npos)
            << reason << "\n"
            << metrics;
}

// The S and B boards are sums of verified stars, one result per stage: a script posting a count
// gets 403 and never appears, and a better line of a stage replaces that stage's stars only.
TEST(StageResultsApi, StarBoardsAreSumsOfVerifiedStars) {
    ServerHarness harness(verifiedStarBoards);
    const std::string ada = harness.newPlayer("Ada")["token"];
    const std::string forger = harness.newPlayer("Forger")["token"];
    // The forger holds a valid token, so the 403 is about the board and not about a missing
    // session.
    EXPECT_EQ(harness.call("POST", kStarsS + "/scores", {{"score", 14400}}, forger).status, 403);
    EXPECT_EQ(harness.call("POST", kStarsB + "/scores", {{"score", 6000}}, forger).status, 403);

    std::mt19937 random(11);
    int expected = 0;
    for (int stage = 0; stage < 4; ++stage) {
        int best = 0, bestStars = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string line = randomLine(book().stage('B', stage)->beaddata, random);
            const nlohmann::json claim = claimOf('B', stage, line);
            const int beads = claim["beads_cleared"];
            const Answer answer = harness.call("POST", "/v1/stage-results", claim, ada);
            // A tie counts as no improvement. Lines clearing 40, 35 and 52 beads would be answered
            // 200, 409 and 200, leaving 52 as the best.
            ASSERT_EQ(answer.status, beads > best ? 200 : 409) << answer.text;
            if (beads > best) {
                best = beads;
                // Stars of a B stage are judged by beads cleared, whereas the S stage in the test
                // above is judged by score.
                bestStars = book().stage('B', stage)->starsFor(beads);
            }
            EXPECT_EQ(answer.body["best"]["beads_cleared"], best);
        }
        // Added once per stage, after its attempts, so stars of a line that was later beaten do
        // not count.
        expected += bestStars;
    }
    const Answer top = harness.call("GET", kStarsB + "/top?limit=10");
    ASSERT_EQ(top.status, 200) << top.text;
    // One entry means Ada alone is listed and the forger is not. With no stars earned, the board
    // is expected to stay empty.
    ASSERT_EQ(top.body["entries"].size(), expected > 0 ? 1u : 0u) << top.text;
    if (expected > 0) {
        EXPECT_EQ(top.body["entries"][0]["display_name"], "Ada");
        EXPECT_EQ(top.body["entries"][0]["score"], expected);
    }
    EXPECT_EQ(harness.call("GET", kStarsS + "/top?limit=10").body["entries"].size(), 0u);
}

TEST(StageResultsApi, TheServerDoesNotStartWithoutWholeStageFiles) {
    const std::filesystem::path folder = makeTempFolder("lumen-stages");
    const std::filesystem::path assets = std::filesystem::path(LUMEN_SOURCE_DIR) / "assets";
    // Starts a server on the folder as it is now and returns the StartError text, or an empty
    // string when it starts. The harness is gone again on return, so the files can be changed
    // between calls.
    auto startsWith = [&](const char* what) {
        SCOPED_TRACE(what);
        try {
            ServerHarness harness([&](server::ServerConfig& config) { config.stagesFolder = folder.string(); });
            return std::string();
        } catch (const server::StartError& e) {
            return std::string(e.what());
        }
    };
    EXPECT_NE(startsWith("no files").find("BeadListData_S.xml"), std::string::npos);
    std::filesystem::copy_file(assets / "BeadListData_S.xml", folder / "BeadListData_S.xml");
    EXPECT_NE(startsWith("no B file").find("BeadListData_B.xml"), std::string::npos);
    const std::string whole = readText(assets / "BeadListData_B.xml");
    // The temporary stream closes at the end of this statement, so the half file is on disk before
    // the next server start reads it.
    std::ofstream(folder / "BeadListData_B.xml", std::ios::binary) << whole.substr(0, whole.size() / 2);
    EXPECT_NE(startsWith("half a B file").find("damaged"), std::string::npos);
    // copy_file fails when its target exists, so the damaged file has to go first.
    std::filesystem::remove(folder / "BeadListData_B.xml");
    std::filesystem::copy_file(assets / "BeadListData_B.xml", folder / "BeadListData_B.xml");
    EXPECT_EQ(startsWith("both files"), "");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace servertest
