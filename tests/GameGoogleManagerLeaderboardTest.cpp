// Leaderboard offers, loads and the leaderboard screen of GameGoogleManager.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "engine/Widgets.h"
#include "services/CompletionQueue.h"
#include "app/LeaderboardPanel.h"

namespace {

using namespace servicestest;
using services::ServiceFault;
using services::ServiceFaults;

class Leaderboards : public ServicesScene {
protected:
    // Signed in, with the start-up loads of the three caches done.
    void startReady() {
        startSignedIn();
        ASSERT_TRUE(runUntil([this] { return account().stats().scoreLoads == 3; }));
        step(2);
    }
    std::optional<std::int64_t> boardScore(const std::string& board) {
        const auto own = account().store().scoreOf(board, account().localUserId());
        return own ? std::optional<std::int64_t>(own->score) : std::nullopt;
    }
    // Offers the values as a star-summary refresh does, then lets the posts complete.
    void offer() {
        online_->ReportScore();
        step(2);
    }
    // The same player on a fresh launch: in-memory state back to start-up, the account kept.
    void relaunch() {
        scene_.reset();
        ClsData::reset();
        engine::PlatformInfo info;
        info.persistentDataPath = (home_ / "user").string();
        info.dataPath = (home_ / "install").string();
        scene_ = std::make_unique<engine::Scene>(info);
        ClsData::G_RootPAthpersistentDataPath = info.persistentDataPath + "/Data";
        build();
    }
};

struct StarOffer {
    const char* name;
    bool setS;
    int stars;
    std::int64_t cache;
    int total;
    bool signedIn;
    bool posted;
};

class StarOffers : public Leaderboards, public testing::WithParamInterface<StarOffer> {};

TEST_P(StarOffers, PostOnlyABetterPlausibleCountWhileSignedIn) {
    const StarOffer& c = GetParam();
    startReady();
    if (!c.signedIn) online_->SignOut();
    (c.setS ? ClsData::G_CurrStarS : ClsData::G_CurrStarB) = c.stars;
    (c.setS ? ClsData::G_LB_BScore : ClsData::G_LB_BCount) = c.cache;
    (c.setS ? ClsData::G_TotStarS : ClsData::G_TotStarB) = c.total;
    offer();
    const std::string board = c.setS ? online_->LeaderboardIdS : online_->LeaderboardIdB;
    if (c.signedIn) {
        EXPECT_EQ(boardScore(board), c.posted ? std::optional<std::int64_t>(c.stars) : std::nullopt);
    }
    EXPECT_EQ(account().stats().scoresPosted, c.posted ? 1 : 0);
    EXPECT_EQ(c.setS ? ClsData::G_LB_BScore : ClsData::G_LB_BCount, c.posted ? c.stars : c.cache);
}

INSTANTIATE_TEST_SUITE_P(Cases, StarOffers,
                         testing::Values(StarOffer{"NoStars", true, 0, 0, 14400, true, false},
                                         StarOffer{"FirstStars", true, 5, 0, 14400, true, true},
                                         StarOffer{"EqualToCache", true, 5, 5, 14400, true, false},
                                         StarOffer{"MultipleOf1500BelowTotal", true, 3000, 2950, 14400, true, false},
                                         StarOffer{"FullCountMultipleOf1500", false, 6000, 5900, 6000, true, true},
                                         StarOffer{"BSetBetter", false, 17, 9, 6000, true, true},
                                         StarOffer{"SignedOut", true, 5, 0, 14400, false, false}),
                         [](const testing::TestParamInfo<StarOffer>& info) { return info.param.name; });

TEST_F(Leaderboards, ALargeRiseIsRecountedFromTheStageFilesBeforePosting) {
    startReady();
    giveThresholds();
    for (int i = 0; i < 100; ++i) BeadListData::G_StageListS[static_cast<std::size_t>(i)].score = 320;
    ClsData::G_GameMode = gamemode::kStageS;
    BeadListMgr::instance->FileBeadStageListSave(0);  // 300 stars on file
    ClsData::G_GameMode = gamemode::kMenu;
    ClsData::G_TotStarS = 14400;
    ClsData::G_LB_BScore = 50;
    ClsData::G_CurrStarS = 420;
    offer();
    EXPECT_EQ(ClsData::G_CurrStarS, 300);
    EXPECT_EQ(boardScore(online_->LeaderboardIdS), 300);
    EXPECT_EQ(ClsData::G_LB_BScore, 300);
}

TEST_F(Leaderboards, ARecountNotAboveTheCachePostsNothing) {
    startReady();
    ClsData::G_TotStarS = 14400;
    ClsData::G_LB_BScore = 10;
    ClsData::G_CurrStarS = 400;  // no stage files: the recount finds 0
    offer();
    EXPECT_EQ(ClsData::G_CurrStarS, 0);
    EXPECT_EQ(account().stats().scoresPosted, 0);
    EXPECT_EQ(ClsData::G_LB_BScore, 10);
}

TEST_F(Leaderboards, EndlessBestIsPostedOnlyAboveTheCache) {
    startReady();
    ClsData::G_LB_EScore = 1000;
    ClsData::G_EndlessHCurrScore = 1000;
    offer();
    EXPECT_EQ(account().stats().scoresPosted, 0);
    ClsData::G_EndlessHCurrScore = 1001;
    offer();
    EXPECT_EQ(boardScore(online_->LeaderboardIdEndless), 1001);
    EXPECT_EQ(ClsData::G_LB_EScore, 1001);
}

TEST_F(Leaderboards, AFailedPostKeepsTheCacheSoTheNextRefreshOffersAgain) {
    startReady();
    ClsData::G_EndlessHCurrScore = 500;
    ServiceFaults::failNext(ServiceFault::Post);
    offer();
    EXPECT_EQ(ClsData::G_LB_EScore, 0);
    EXPECT_EQ(boardScore(online_->LeaderboardIdEndless), std::nullopt);
    offer();
    EXPECT_EQ(ClsData::G_LB_EScore, 500);
}

TEST_F(Leaderboards, NothingIsOfferedWithTheReleaseSwitchOff) {
    startReady();
    ClsData::WriteLeaderBoardFlag = false;
    ClsData::G_CurrStarS = 9;
    ClsData::G_EndlessHCurrScore = 9;
    offer();
    EXPECT_EQ(account().stats().scoresPosted, 0);
}

TEST_F(Leaderboards, SignInLoadsTheBoardsAndAHigherBoardHoldsBackPosts) {
    startReady();
    ClsData::G_TotStarS = 14400;
    ClsData::G_CurrStarS = 40;
    ClsData::G_EndlessHCurrScore = 123456789;
    offer();
    relaunch();
    startReady();
    EXPECT_EQ(ClsData::G_LB_BScore, 40);
    EXPECT_EQ(ClsData::G_LB_BCount, 0);
    EXPECT_EQ(ClsData::G_LB_EScore, 123456789);

    ClsData::G_TotStarS = 14400;
    ClsData::G_CurrStarS = 30;
    offer();
    EXPECT_EQ(account().stats().scoresPosted, 0);
    ClsData::G_CurrStarS = 41;
    offer();
    EXPECT_EQ(boardScore(online_->LeaderboardIdS), 41);
}

// ---- Board entries as the service returns them (untrusted)

// Our account, with the board pages replaced by crafted entries ("ME" stands for the player).
class CraftedBoards : public services::LocalGameServices {
public:
    std::map<std::string, std::vector<services::LeaderboardEntry>> pages;
    void loadScores(const std::string& boardId,
                    std::function<void(const std::vector<services::LeaderboardEntry>&)> done) override {
        auto page = pages[boardId];
        for (auto& entry : page)
            if (entry.userId == "ME") entry.userId = localUserId();
        queue_.deliverLater([done = std::move(done), page] { done(page); });
    }
    services::CompletionQueue& queue_;
    CraftedBoards(services::CompletionQueue& queue, std::string path)
        : services::LocalGameServices(queue, std::move(path), "Tester", {}), queue_(queue) {}
};

struct EntriesCase {
    const char* name;
    std::vector<services::LeaderboardEntry> entries;
    std::int64_t cache;  // after the load; the cache starts at 77
    bool logged;
};

services::LeaderboardEntry entry(const char* user, const char* text) { return {user, user, 0, text, 0}; }

class BoardEntries : public Leaderboards, public testing::WithParamInterface<EntriesCase> {
protected:
    void SetUp() override {
        Leaderboards::SetUp();
        queue_ = std::make_unique<services::CompletionQueue>(*scene_);
        auto client = std::make_unique<CraftedBoards>(*queue_, (home_ / "user" / "crafted.sqlite").string());
        crafted_ = client.get();
        online_->client = std::move(client);
    }
    void TearDown() override {
        queue_.reset();
        Leaderboards::TearDown();
    }
    std::unique_ptr<services::CompletionQueue> queue_;
    CraftedBoards* crafted_ = nullptr;
};

TEST_P(BoardEntries, TheFirstEntryOfThePlayerSetsTheCache) {
    crafted_->pages[persist::BuildConfig::current().leaderboardEndless] = GetParam().entries;
    startSignedIn();
    ClsData::G_LB_EScore = 77;
    online_->LoadScoreEndlessScore();
    step(2);
    EXPECT_EQ(ClsData::G_LB_EScore, GetParam().cache);
    const std::string log =
        engine::fileExists(dataFile("/ErrorLog.log")) ? engine::readWholeFile(dataFile("/ErrorLog.log")) : "";
    EXPECT_EQ(log.find("GameGoogleManager::LoadScoreEndlessScore error=") != std::string::npos, GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardEntries,
    testing::Values(EntriesCase{"Empty", {}, 0, false}, EntriesCase{"OthersOnly", {entry("rival", "9,999")}, 0, false},
                    EntriesCase{
                        "GroupedAfterOthers", {entry("rival", "9,999"), entry("ME", "1,234,567")}, 1234567, false},
                    EntriesCase{"FirstOfTwo", {entry("ME", "12"), entry("ME", "99")}, 12, false},
                    EntriesCase{"Unreadable", {entry("ME", "12a")}, 77, true},
                    EntriesCase{"Beyond64Bits", {entry("ME", "99,999,999,999,999,999,999")}, 77, true},
                    EntriesCase{"BadGrouping", {entry("ME", "1,,234")}, 77, true}),
    [](const testing::TestParamInfo<EntriesCase>& info) { return info.param.name; });

// ---- The leaderboard screen

TEST_F(Leaderboards, TheScreenListsEachBoardWithScoreAndRank) {
    startReady();
    ClsData::G_TotStarS = 14400;
    ClsData::G_LB_BScore = 1200;
    ClsData::G_CurrStarS = 1234;
    offer();
    online_->ShowLeaderboardUI();
    step(2);
    auto* panel = dynamic_cast<services::LeaderboardPanel*>(online_->LeaderboardScreen);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isShowing());
    EXPECT_EQ(panel->RowTitle[0]->text, "Stars of the S stages");
    EXPECT_EQ(panel->RowScore[0]->text, "1,234");
    EXPECT_EQ(panel->RowRank[0]->text, "#1 of 1");
    EXPECT_EQ(panel->RowScore[1]->text, "No score yet");
    EXPECT_EQ(panel->RowTitle[2]->text, "Endless best score");
    ASSERT_TRUE(scene_->clickObject("LeaderboardClose", nullptr));
    EXPECT_FALSE(panel->isShowing());
}

TEST_F(Leaderboards, SignedOutTheButtonSignsInFirstThenShowsTheBoards) {
    ServiceFaults::failNext(ServiceFault::SignIn);
    scene_->begin();
    ASSERT_TRUE(runUntil([] { return ClsData::G_UserID == "Not UserID"; }));
    const int loads = account().stats().scoreLoads;
    online_->ShowLeaderboardUI();
    step(3);
    EXPECT_TRUE(online_->LeaderboardScreen->isShowing());
    EXPECT_EQ(account().stats().authenticateCalls, 2);
    // The sign-in is complete, as one at start-up: the name, the flag and the three board caches.
    EXPECT_EQ(ClsData::G_UserID, "Tester");
    EXPECT_TRUE(online_->GAuthented);
    EXPECT_EQ(account().stats().scoreLoads, loads + 3);
}

// The press always answers: the screen shows at once and then says why no board can be shown.
TEST_F(Leaderboards, SignedOutAFailedSignInSaysWhyOnTheScreen) {
    ServiceFaults::setAlways(ServiceFault::SignIn, true);
    scene_->begin();
    ASSERT_TRUE(runUntil([] { return ClsData::G_UserID == "Not UserID"; }));
    online_->ShowLeaderboardUI();
    auto* panel = dynamic_cast<services::LeaderboardPanel*>(online_->LeaderboardScreen);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isShowing());
    EXPECT_EQ(panel->boardsStatus(), "Loading...");
    step(5);
    EXPECT_TRUE(panel->isShowing());
    EXPECT_EQ(panel->boardsStatus(), "The server cannot be reached. Check the connection.");
    EXPECT_EQ(account().stats().authenticateCalls, 2);
    EXPECT_EQ(ClsData::G_UserID, "Not UserID");
}

}  // namespace
