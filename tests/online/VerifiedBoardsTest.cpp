// Star boards of verified results, end to end: two installations post their stage bests with
// their lines of play through the game's own offer; the real server replays each line on the
// shipped stages and each player sees both on the board with the server's own sums. A script's
// forged posts (a star count, a line that does not reach its claim) never reach the board.
#include <gtest/gtest.h>

#include <random>

#include "OnlineFixture.h"
#include "rules/PlayLine.h"
#include "server/domain/StageBook.h"
#include "stages/BeadListMgr.h"
#include "stages/StageLines.h"
#include "stages/StageSet.h"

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

    // The first stages of S as the game reads them from the shipped stage file.
    static void giveShippedStagesS(int stages) {
        for (int i = 0; i < stages; ++i) {
            BeadListData1& record = BeadListData::G_StageListS[static_cast<std::size_t>(i)];
            const BeadListData1& shipped = *shippedStages().stage('S', i);
            record.beaddata = shipped.beaddata;
            record.savevalue = shipped.savevalue, record.savevalue2 = shipped.savevalue2,
            record.savevalue3 = shipped.savevalue3;
        }
    }

    // The installation plays stages `first` to `end` - 1 of S to the end by random moves (as the
    // game records a best: the record's best and the line that reached it) and returns the stars
    // of the whole set.
    int playStagesS(int end, std::mt19937& random, int first = 0) {
        giveShippedStagesS(end);
        for (int i = first; i < end; ++i) {
            BeadListData1& record = BeadListData::G_StageListS[static_cast<std::size_t>(i)];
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
            record.lockflag = BeadListData::G_StageListS[static_cast<std::size_t>(i) + 1].lockflag = true;
        }
        int stars = 0;
        for (BeadListData1& record : BeadListData::G_StageListS)
            stars += record.starcnt = record.hasBoard() ? record.starsFor(record.score) : 0;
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

// Two installations of one account each improve stages of their own and save, the cloud merging
// the copies; the merged record carries, for every best, the line that reached it, whichever copy
// the best came from, and those lines post and verify.
TEST_F(VerifiedBoards, MergedCloudProgressCarriesTheLineOfEveryBestAndTheLinesVerify) {
    constexpr int kStages = 6;
    std::mt19937 random(3301);
    installation("a", "Ann");
    ASSERT_EQ(accountCall(&ServerGameServices::giveCredentials, "ann", "correct horse"), "");
    const std::string ann = online_->client->localUserId();
    playStagesS(4, random);  // stages 0 to 3
    std::map<int, int> bestOfA;
    for (int i = 0; i < 4; ++i) bestOfA[i] = BeadListData::G_StageListS[static_cast<std::size_t>(i)].score;
    online_->SaveToCloudStart();
    finishFlow();
    ASSERT_FALSE(shown("SprCloudSaveMsg"));

    installation("b", "Ann b");
    ASSERT_EQ(accountCall(&ServerGameServices::signInWithPassword, "ann", "correct horse"), "");
    online_->AccountChanged();
    ASSERT_EQ(online_->client->localUserId(), ann);
    playStagesS(kStages, random, 2);  // stages 2 to 5
    std::map<int, int> best;
    for (int i = 0; i < kStages; ++i)
        best[i] = std::max(bestOfA[i], BeadListData::G_StageListS[static_cast<std::size_t>(i)].score);
    online_->SaveToCloudStart();
    finishFlow();
    ASSERT_FALSE(shown("SprCloudSaveMsg"));

    // The first installation loads the merged copy: the bests of both, each with a line that
    // replays to it on the shipped stage.
    installation("a", "Ann");
    giveShippedStagesS(kStages);
    ASSERT_TRUE(BeadListMgr::instance->FileBeadStageListLoad());
    online_->LoadFromCloudStart();
    finishFlow();
    ASSERT_FALSE(shown("SprCloudLoadMsg"));
    int stars = 0;
    for (int i = 0; i < kStages; ++i) {
        const BeadListData1& record = BeadListData::G_StageListS[static_cast<std::size_t>(i)];
        EXPECT_EQ(record.score, best[i]) << "stage " << i;
        EXPECT_EQ(stages::figuresOf(record, record.bestline).score, best[i])
            << "stage " << i << ": " << record.bestline;
        stars += record.starsFor(best[i]);
    }
    EXPECT_EQ(ClsData::G_CurrStarS, stars);
    // ... and read back from its files at the next start, as they are.
    installation("a", "Ann");
    giveShippedStagesS(kStages);
    ASSERT_TRUE(BeadListMgr::instance->FileBeadStageListLoad());
    for (int i = 0; i < kStages; ++i)
        EXPECT_TRUE(
            stages::lineProvesBest(stages::StageSet::S(), BeadListData::G_StageListS[static_cast<std::size_t>(i)]))
            << "stage " << i;

    // The lines post: the server replays every one and its star sum is the merged record's.
    ClsData::G_TotStarS = 14400;
    online_->ReportScore();
    ASSERT_TRUE(runUntil([&] { return ClsData::G_LB_BScore == stars; })) << ClsData::G_LB_BScore << " of " << stars;
    const std::vector<services::LeaderboardEntry> board = boardS();
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].value, stars);
    EXPECT_EQ(harness_.call("GET", "/metrics").text.find("lumen_refused_lines_total{"), std::string::npos)
        << "no line was refused";
}

}  // namespace
}  // namespace onlinetest
