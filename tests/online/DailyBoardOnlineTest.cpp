// The daily board end to end: installations of the game play today's board (the board the game
// computes from the date) and post their bests through the game's own flow; the real server
// replays each line on the board it computes, and each player sees the others on the day's board
// with ranks and percentiles. A result reached offline is posted once the server answers again;
// a script's forged post never appears.
#include <gtest/gtest.h>

#include <random>

#include "OnlineFixture.h"
#include "app/DailyMgr.h"
#include "rules/BoardRules.h"
#include "rules/DailyDate.h"
#include "rules/PlayLine.h"

namespace onlinetest {
namespace {

using Board = rules::PortableBoardRules;

struct Played {
    std::string line;
    int score = 0;
    int beads = 0;
};

// A game of random moves on the layout, to its end, as the board records it.
Played playRandom(const std::string& layout, std::mt19937& random) {
    auto board = Board::fromDigits(layout);
    Board::MoveList moves;
    std::vector<std::uint8_t> cells;
    Played played;
    for (int count; (count = board->listMoves(moves)) > 0;) {
        const auto& move = moves[static_cast<std::size_t>(random() % static_cast<unsigned>(count))];
        cells.push_back(static_cast<std::uint8_t>(Board::cellIndex(move.col, move.row)));
        played.score += rules::groupScore(move.size);
        played.beads += move.size;
        board->play(move);
    }
    played.line = rules::encodeLine(cells);
    return played;
}

class DailyBoardOnline : public OnlineGame {
protected:
    DailyMgr& dailyOf(const std::string& folder, const std::string& name) {
        installation(folder, name);
        auto* daily = scene_->canvas().createChild("DailyMgr").addComponent<DailyMgr>();
        step();  // its awake: the single instance, as in the game's scene
        daily->LoadResults();
        daily->setPlayingDay(daily->today());
        return *daily;
    }

    std::optional<services::DailyDayPage> dayPage(DailyMgr& daily) {
        std::optional<std::optional<services::DailyDayPage>> page;
        daily.LoadDay(daily.today(), [&](const std::optional<services::DailyDayPage>& p) { page = p; });
        EXPECT_TRUE(runUntil([&] { return page.has_value(); }));
        return page.value_or(std::nullopt);
    }
};

TEST_F(DailyBoardOnline, TwoInstallationsSeeEachOtherOnTheDaysBoardAndAForgedPostNeverAppears) {
    std::mt19937 random(21);
    DailyMgr& probe = dailyOf("probe", "Probe");  // only to find today's board as the game has it
    const std::string layout = probe.boardOf(probe.today()).digits;
    Played better = playRandom(layout, random), worse = playRandom(layout, random);
    while (worse.score == better.score) worse = playRandom(layout, random);
    if (worse.score > better.score) std::swap(better, worse);

    DailyMgr& ann = dailyOf("a", "Ann");
    ann.FinishGame(better.score, better.beads, better.line);
    ASSERT_TRUE(runUntil([&] { return ann.Standing().has_value(); })) << ann.StandingText();
    EXPECT_EQ(ann.Standing()->rank, 1);
    EXPECT_EQ(ann.Standing()->playerCount, 1);
    EXPECT_EQ(ann.Standing()->percentile, 100);
    EXPECT_EQ(ann.Standing()->streak, 1);
    EXPECT_EQ(ann.StandingText(),
              engine::fillNumbers("Rank {0} of {1}, percentile {2}, {3} days in a row", {1, 1, 100, 1}));

    // A script with an account of its own claims more than its line reaches, and a score with no line.
    const std::string forger = harness_.newPlayer("Forger")["token"];
    const std::string today = rules::dayText(ann.today());
    EXPECT_EQ(
        harness_
            .call(
                "POST", "/v1/daily-results",
                {{"date", today}, {"line", better.line}, {"score", better.score + 50}, {"beads_cleared", better.beads}},
                forger)
            .status,
        422);
    EXPECT_EQ(harness_
                  .call("POST", "/v1/daily-results",
                        {{"date", today}, {"line", ""}, {"score", 99'999}, {"beads_cleared", 100}}, forger)
                  .status,
              422);

    DailyMgr& bea = dailyOf("b", "Bea");
    bea.FinishGame(worse.score, worse.beads, worse.line);
    ASSERT_TRUE(runUntil([&] { return bea.Standing().has_value(); })) << bea.StandingText();
    EXPECT_EQ(bea.Standing()->rank, 2);
    EXPECT_EQ(bea.Standing()->playerCount, 2);
    EXPECT_EQ(bea.Standing()->percentile, 50);
    const auto seenByBea = dayPage(bea);
    ASSERT_TRUE(seenByBea);
    ASSERT_EQ(seenByBea->top.size(), 2u);
    EXPECT_EQ(seenByBea->top[0].displayName, "Ann");
    EXPECT_EQ(seenByBea->top[0].score, better.score);
    EXPECT_EQ(seenByBea->top[1].displayName, "Bea");
    EXPECT_EQ(seenByBea->layout, layout);
    ASSERT_TRUE(seenByBea->me);
    EXPECT_EQ(seenByBea->me->rank, 2);

    DailyMgr& annAgain = dailyOf("a", "Ann");
    const auto seenByAnn = dayPage(annAgain);
    ASSERT_TRUE(seenByAnn);
    EXPECT_EQ(seenByAnn->playerCount, 2);
    ASSERT_TRUE(seenByAnn->me);
    EXPECT_EQ(seenByAnn->me->rank, 1);
    EXPECT_EQ(seenByAnn->me->percentile, 100);
    for (const services::DailyTopEntry& entry : seenByAnn->top) EXPECT_NE(entry.displayName, "Forger");
}

TEST_F(DailyBoardOnline, AResultReachedOfflineIsPostedWhenTheServerAnswersAgain) {
    std::mt19937 random(4);
    DailyMgr& cy = dailyOf("c", "Cy");
    const Played played = playRandom(cy.boardOf(cy.today()).digits, random);
    ServiceFaults::failNext(services::ServiceFault::Post);
    cy.FinishGame(played.score, played.beads, played.line);
    ASSERT_TRUE(runUntil([&] { return cy.StandingText() == "Offline: posted when you are back online"; }));
    ASSERT_EQ(cy.Results().unposted(cy.clock()).size(), 1u);
    // Kept on this device with its line, across a restart of the game.
    DailyMgr& restarted = dailyOf("c", "Cy");
    ASSERT_EQ(restarted.Results().unposted(restarted.clock()).size(), 1u);
    EXPECT_EQ(restarted.Results().days.at(restarted.today()).line, played.line);
    // The next try (every kRetrySeconds) reaches the server.
    ASSERT_TRUE(runUntil([&] { return restarted.Results().unposted(restarted.clock()).empty(); },
                         static_cast<int>(60 * (DailyMgr::kRetrySeconds + 2))));
    const auto page = dayPage(restarted);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->top.size(), 1u);
    EXPECT_EQ(page->top[0].displayName, "Cy");
    EXPECT_EQ(page->top[0].score, played.score);
}

}  // namespace
}  // namespace onlinetest
