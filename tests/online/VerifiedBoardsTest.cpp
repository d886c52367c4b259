// Star boards of verified results, end to end: two installations post their stage bests with
// their lines of play through the game's own offer; the real server replays each line on the
// shipped stages and each player sees both on the board with the server's own sums. A script's
// forged posts (a star count, a line that does not reach its claim) never reach the board.
#include <gtest/gtest.h>

#include <random>

#include "OnlineFixture.h"
#include "rules/PlayLine.h"
#include "server/domain/StageBook.h"
#include "stages/StageLines.h"

namespace onlinetest {
namespace {

const server::StageBook& shippedStages() {
    static const server::StageBook book(LUMEN_SOURCE_DIR "/assets");
    return book;
}

class VerifiedBoards : public OnlineGame {
protected:
    VerifiedBoards()
        : OnlineGame([](server::ServerConfig& config) {
              for (server::BoardDefinition& board : config.boards) {
                  if (board.id == "lumen.leaderboard.stars_s") board.stars = "S";
                  if (board.id == "lumen.leaderboard.stars_b") board.stars = "B";
              }
          }) {}

    // The installation plays the first `stages` stages of S to the end by random moves (as the
    // game records a best: the record's best and the line that reached it) and returns its stars.
    int playStagesS(int stages, std::mt19937& random) {
        int stars = 0;
        for (int i = 0; i < stages; ++i) {
            BeadListData1& record = BeadListData::G_StageListS[static_cast<std::size_t>(i)];
            const BeadListData1& shipped = *shippedStages().stage('S', i);
            record.beaddata = shipped.beaddata;
            record.savevalue = shipped.savevalue, record.savevalue2 = shipped.savevalue2,
            record.savevalue3 = shipped.savevalue3;
            std::string line;
            for (;;) {
                std::vector<std::string> moves;
                for (int cell = 0; cell < 100; ++cell) {
                    const std::string next =
                        line + rules::encodeLine(std::vector<std::uint8_t>{static_cast<std::uint8_t>(cell)});
                    if (stages::figuresOf(record, next).valid()) moves.push_back(next);
                }
                if (moves.empty()) break;
                line = moves[random() % moves.size()];
            }
            record.bestline = line;
            record.score = stages::figuresOf(record, line).score;
            record.starcnt = record.starsFor(record.score);
            stars += record.starcnt;
        }
        ClsData::G_CurrStarS = stars;
        ClsData::G_TotStarS = 14400;
        return stars;
    }

    std::map<std::string, std::int64_t> boardByName() {
        std::map<std::string, std::int64_t> byName;
        for (const services::LeaderboardEntry& entry : boardS()) byName[entry.userName] = entry.value;
        return byName;
    }
};

TEST_F(VerifiedBoards, TwoInstallationsSeeEachOthersVerifiedStarsAndAForgerNever) {
    std::mt19937 random(33);
    installation("a", "Ann");
    const int annStars = playStagesS(3, random);
    ASSERT_GT(annStars, 0);
    online_->ReportScore();
    ASSERT_TRUE(runUntil([&] { return ClsData::G_LB_BScore == annStars; }))
        << ClsData::G_LB_BScore << " of " << annStars;

    installation("b", "Bea");
    const int beaStars = playStagesS(2, random);
    ASSERT_GT(beaStars, 0);
    online_->ReportScore();
    ASSERT_TRUE(runUntil([&] { return ClsData::G_LB_BScore == beaStars; }));
    auto board = boardByName();
    EXPECT_EQ(board["Ann"], annStars);
    EXPECT_EQ(board["Bea"], beaStars);

    // A script signs in as a device of its own and forges: a count, a claim above its line.
    const std::string forger = harness_.newPlayer("Forger")["token"];
    EXPECT_EQ(harness_.call("POST", "/v1/boards/lumen.leaderboard.stars_s/scores", {{"score", 14400}}, forger).status,
              403);
    const BeadListData1& stage = BeadListData::G_StageListS[0];
    const stages::LineFigures figures = stages::figuresOf(stage, stage.bestline);
    const nlohmann::json forged = {{"set", "S"},
                                   {"stage", 0},
                                   {"line", stage.bestline},
                                   {"score", figures.score + 1000},
                                   {"beads_cleared", figures.beadsCleared}};
    EXPECT_EQ(harness_.call("POST", "/v1/stage-results", forged, forger).status, 422);
    const nlohmann::json noLine = {{"set", "S"}, {"stage", 0}, {"line", ""}, {"score", 5000}, {"beads_cleared", 100}};
    EXPECT_EQ(harness_.call("POST", "/v1/stage-results", noLine, forger).status, 422);

    // Back on the first installation: both players, the forger nowhere.
    installation("a", "Ann");
    playStagesS(0, random);
    board = boardByName();
    EXPECT_EQ(board.count("Forger"), 0u);
    EXPECT_EQ(board["Ann"], annStars);
    EXPECT_EQ(board["Bea"], beaStars);
    EXPECT_NE(harness_.metrics().text.find("lumen_refused_lines_total{reason=\"wrong_claim\"} 2"), std::string::npos);
}

}  // namespace
}  // namespace onlinetest
