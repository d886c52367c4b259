// The daily board on the server: results proved by their lines on the board the server computes
// from the date, the day's window, ranks, percentiles and streaks, and the day's top.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "ServerHarness.h"
#include "rules/BoardRules.h"
#include "rules/DailyBoard.h"
#include "rules/DailyDate.h"
#include "rules/PlayLine.h"

namespace servertest {
namespace {

using BoardRules = rules::PortableBoardRules;  // this file is built for any machine

std::int64_t today() {
    return rules::utcDayOf(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A line of random moves on the layout, `presses` long at most (to the end when -1).
std::string randomLine(const std::string& layout, std::mt19937& random, int presses = -1) {
    auto board = BoardRules::fromDigits(layout);
    BoardRules::MoveList moves;
    std::vector<std::uint8_t> cells;
    for (int count;
         (presses < 0 || static_cast<int>(cells.size()) < presses) && (count = board->listMoves(moves)) > 0;) {
        const auto& move = moves[std::uniform_int_distribution<int>(0, count - 1)(random)];
        cells.push_back(static_cast<std::uint8_t>(BoardRules::cellIndex(move.col, move.row)));
        board->play(move);
    }
    return rules::encodeLine(cells);
}

nlohmann::json claimOf(std::int64_t day, const std::string& line) {
    const auto replay = rules::replayLine(rules::dailyBoard(day).digits, *rules::decodeLine(line));
    return {
        {"date", rules::dayText(day)}, {"line", line}, {"score", replay.score}, {"beads_cleared", replay.beadsCleared}};
}

TEST(DailyBoardsApi, KeepsOnlyTrueLinesOnTheDaysThatTakeThem) {
    ServerHarness harness;
    const std::string token = harness.newPlayer("Ada")["token"];
    const std::int64_t day = today();
    const std::string layout = rules::dailyBoard(day).digits;
    std::mt19937 random(5);
    const std::string whole = randomLine(layout, random);
    const std::string half = whole.substr(0, whole.size() / 2 & ~std::size_t{1});

    nlohmann::json wrong = claimOf(day, whole), afterEnd = claimOf(day, whole), lone = claimOf(day, half),
                   truncated = claimOf(day, half), oversized = claimOf(day, half), badDate = claimOf(day, half),
                   noDay = claimOf(day, half);
    wrong["score"] = wrong["score"].get<int>() + 10;
    afterEnd["line"] = whole + whole.substr(0, 2);
    int loneCell = -1;
    for (int cell = 0; cell < 100 && loneCell < 0; ++cell) {
        const auto replay = rules::replayLine(layout, std::vector<std::uint8_t>{static_cast<std::uint8_t>(cell)});
        if (!replay.ok()) loneCell = cell;
    }
    ASSERT_GE(loneCell, 0);
    lone["line"] = rules::encodeLine(std::vector<std::uint8_t>{static_cast<std::uint8_t>(loneCell)});
    lone["score"] = lone["beads_cleared"] = 0;
    truncated["line"] = half.substr(0, half.size() - 1);
    oversized["line"] = std::string(rules::kMaxLineText + 2, '0');
    badDate["date"] = "2027-02-30";
    noDay["date"] = "20270105";
    // Days whose windows hold no moment of today: three days back, and two ahead.
    const nlohmann::json past = claimOf(day - 3, randomLine(rules::dailyBoard(day - 3).digits, random));
    const nlohmann::json ahead = claimOf(day + 2, randomLine(rules::dailyBoard(day + 2).digits, random));

    struct Case {
        const char* what;
        nlohmann::json claim;
        int status;
        const char* reason;
        bool improved;
    };
    const Case cases[] = {
        {"a true line that stops before the end", claimOf(day, half), 200, "", true},
        {"the same line again", claimOf(day, half), 200, "", false},
        {"a claim above what the line reaches", wrong, 422, "wrong_claim", false},
        {"a press on a bead alone", lone, 422, "impossible_move", false},
        {"a press after the end", afterEnd, 422, "after_end", false},
        {"a truncated line", truncated, 422, "malformed", false},
        {"a line above the longest a board allows", oversized, 422, "too_long", false},
        {"a date that is none", badDate, 400, "", false},
        {"a date in another form", noDay, 400, "", false},
        {"a day that no longer takes results", past, 422, "closed", false},
        {"a day that does not take results yet", ahead, 422, "closed", false},
        {"the whole true line", claimOf(day, whole), 200, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call("POST", "/v1/daily-results", c.claim, token);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        if (c.status == 422) {
            EXPECT_EQ(answer.body.value("reason", ""), c.reason) << answer.text;
        }
        if (c.status == 200) {
            EXPECT_EQ(answer.body.value("improved", !c.improved), c.improved) << answer.text;
        }
    }
    // The server's own figures, and stars by the day's targets.
    const auto replay = rules::replayLine(layout, *rules::decodeLine(whole));
    const Answer mine = harness.call("GET", "/v1/daily-results/" + rules::dayText(day), nullptr, token);
    ASSERT_EQ(mine.status, 200) << mine.text;
    EXPECT_EQ(mine.body["me"]["score"], replay.score);
    EXPECT_EQ(mine.body["me"]["beads_cleared"], replay.beadsCleared);
    EXPECT_EQ(mine.body["me"]["stars"], rules::dailyBoard(day).starsFor(replay.score));
    EXPECT_EQ(mine.body["me"]["rank"], 1);
    EXPECT_EQ(mine.body["me"]["percentile"], 100);
    EXPECT_EQ(mine.body["me"]["streak"], 1);
    auto database = harness.database();
    pqxx::work read(*database);
    EXPECT_EQ(read.exec1("SELECT line FROM daily_results")[0].as<std::string>(), whole);
    const std::string metrics = harness.metrics().text;
    EXPECT_NE(metrics.find("lumen_refused_lines_total{reason=\"closed\"} 2"), std::string::npos) << metrics;
}

// The board a day's answer carries is the one the game computes (the portable board, as a game
// built for any machine has it), and only open days of the last year are shown.
TEST(DailyBoardsApi, ShowsTheGamesBoardOfTheDayAndOnlyDaysThatHaveBegun) {
    ServerHarness harness;
    const std::string token = harness.newPlayer("Ada")["token"];
    const std::int64_t day = today();
    for (const std::int64_t shown : {day, day - 1, day - 30, day - 366}) {
        const Answer answer = harness.call("GET", "/v1/daily-results/" + rules::dayText(shown), nullptr, token);
        ASSERT_EQ(answer.status, 200) << answer.text;
        const rules::DailyBoard game = rules::dailyBoardPortable(shown);
        EXPECT_EQ(answer.body["date"], rules::dayText(shown));
        EXPECT_EQ(answer.body["layout"], game.digits);
        EXPECT_EQ(answer.body["targets"], nlohmann::json::array({game.targets[0], game.targets[1], game.targets[2]}));
        EXPECT_EQ(answer.body["player_count"], 0);
        EXPECT_TRUE(answer.body["me"].is_null());
    }
    for (const std::int64_t hidden : {day + 2, day - 367})
        EXPECT_EQ(harness.call("GET", "/v1/daily-results/" + rules::dayText(hidden), nullptr, token).status, 404);
    EXPECT_EQ(harness.call("GET", "/v1/daily-results/2027-13-01", nullptr, token).status, 400);
    EXPECT_EQ(harness.call("GET", "/v1/daily-results/" + rules::dayText(day)).status, 401);
}

// Three players and a forger on one day: ranks by score with ties shared, the share of players at
// or below each, the top in order; the forger's made-up results never appear.
TEST(DailyBoardsApi, RanksPercentilesAndTheTopOfTheDay) {
    ServerHarness harness;
    const std::int64_t day = today();
    const std::string layout = rules::dailyBoard(day).digits;
    std::mt19937 random(9);
    std::vector<std::string> lines;
    while (lines.size() < 2) {  // two lines of different scores
        const std::string line = randomLine(layout, random);
        if (lines.empty() || claimOf(day, line)["score"] != claimOf(day, lines[0])["score"]) lines.push_back(line);
    }
    if (claimOf(day, lines[0])["score"] < claimOf(day, lines[1])["score"]) std::swap(lines[0], lines[1]);
    const std::string ada = harness.newPlayer("Ada")["token"], bob = harness.newPlayer("Bob")["token"],
                      cy = harness.newPlayer("Cy")["token"], forger = harness.newPlayer("Forger")["token"];
    nlohmann::json forged = claimOf(day, lines[0]);
    forged["score"] = 99'999;
    EXPECT_EQ(harness.call("POST", "/v1/daily-results", forged, forger).status, 422);
    nlohmann::json madeUp = {{"date", rules::dayText(day)}, {"line", ""}, {"score", 5000}, {"beads_cleared", 100}};
    EXPECT_EQ(harness.call("POST", "/v1/daily-results", madeUp, forger).status, 422);

    const Answer first = harness.call("POST", "/v1/daily-results", claimOf(day, lines[0]), ada);
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.body["rank"], 1);
    EXPECT_EQ(first.body["player_count"], 1);
    const Answer second = harness.call("POST", "/v1/daily-results", claimOf(day, lines[1]), bob);
    EXPECT_EQ(second.body["rank"], 2);
    EXPECT_EQ(second.body["percentile"], 50);  // one of two at or below Bob
    const Answer third = harness.call("POST", "/v1/daily-results", claimOf(day, lines[1]), cy);
    EXPECT_EQ(third.body["rank"], 2);  // tied with Bob
    EXPECT_EQ(third.body["percentile"], 66);
    EXPECT_EQ(third.body["player_count"], 3);

    const Answer top = harness.call("GET", "/v1/daily-results/" + rules::dayText(day), nullptr, bob);
    ASSERT_EQ(top.status, 200) << top.text;
    EXPECT_EQ(top.body["player_count"], 3);
    ASSERT_EQ(top.body["entries"].size(), 3u) << top.text;
    const char* names[] = {"Ada", "Bob", "Cy"};  // Bob reached the tie first
    const int ranks[] = {1, 2, 2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(top.body["entries"][k]["display_name"], names[k]);
        EXPECT_EQ(top.body["entries"][k]["rank"], ranks[k]);
    }
    EXPECT_EQ(top.body["me"]["rank"], 2);
    EXPECT_EQ(top.body["me"]["percentile"], 66);
    EXPECT_EQ(harness.call("GET", "/v1/daily-results/" + rules::dayText(day), nullptr, forger).body["me"].is_null(),
              true);
}

// The streak counts the days in a row with a result, ending at the day asked about.
TEST(DailyBoardsApi, TheStreakCountsDaysInARowEndingAtTheDay) {
    ServerHarness harness;
    const nlohmann::json ada = harness.newPlayer("Ada");
    const std::string token = ada["token"];
    const std::int64_t day = today();
    {
        // Results of earlier days, as posts on those days left them: the day before and the one
        // before that, then a gap.
        auto database = harness.database();
        pqxx::work write(*database);
        for (const std::int64_t earlier : {day - 1, day - 2, day - 4})
            write.exec_params(
                "INSERT INTO daily_results (account_id, day, score, beads_cleared, stars, line)"
                " VALUES ($1, $2::date, 10, 4, 0, '')",
                ada["account_id"].get<std::int64_t>(), rules::dayText(earlier));
        write.commit();
    }
    std::mt19937 random(3);
    const Answer posted = harness.call("POST", "/v1/daily-results",
                                       claimOf(day, randomLine(rules::dailyBoard(day).digits, random, 3)), token);
    ASSERT_EQ(posted.status, 200) << posted.text;
    EXPECT_EQ(posted.body["streak"], 3);
    EXPECT_EQ(harness.call("GET", "/v1/daily-results/" + rules::dayText(day - 4), nullptr, token).body["me"]["streak"],
              1);
}

}  // namespace
}  // namespace servertest
