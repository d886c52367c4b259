// The game over a real lumen-server (its PostgreSQL and Redis started by the server's own test
// fixture): silent sign-in, ranks that two installations see of each other, a cloud save loaded
// back on a fresh installation through a name and password, a commit over a replaced version refused,
// and a server that is down, slow or failing giving the local faults' messages with nothing lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "DrippingServer.h"
#include <pqxx/pqxx>

#include "OnlineFixture.h"
#include "services/CompletionQueue.h"
#include "services/DeviceIdentity.h"
#include "services/ServerGameServices.h"

namespace {

using namespace onlinetest;
using services::ServiceFault;
using services::ServiceFaults;

TEST_F(OnlineGame, SignsInSilentlyWithItsOwnDeviceAccountKeptOwnerOnly) {
    installation("a", "Ann");
    EXPECT_EQ(ClsData::G_UserID, "Ann");
    EXPECT_EQ(online_->DatabaseUrl, url() + "/v1/db");
    // The version check is answered by the server (its document holds no ZQVersion here).
    ASSERT_TRUE(runUntil([this] { return !online_->lastVersionOffer().empty(); }));
    EXPECT_EQ(online_->lastVersionOffer(), "nothing");
    const std::string annId = online_->client->localUserId();
    const std::string identity = (home_ / "a" / services::DeviceIdentity::kFileName).string();
    struct stat info {};
    ASSERT_EQ(::stat(identity.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string kept = engine::readWholeFile(identity);

    installation("a", "Ann");  // the same installation again: the same account
    EXPECT_EQ(online_->client->localUserId(), annId);
    EXPECT_EQ(engine::readWholeFile(identity), kept);
    installation("b", "Ben");
    EXPECT_NE(online_->client->localUserId(), annId);
    EXPECT_EQ(ClsData::G_UserID, "Ben");
}

TEST_F(OnlineGame, TwoPlayersSeeEachOtherOnTheBoardWithTheirRanks) {
    installation("a", "Ann");
    postStarsS(42);
    const std::string ann = online_->client->localUserId();

    installation("b", "Ben");
    postStarsS(57);
    const std::string ben = online_->client->localUserId();
    const auto seenByBen = boardS();
    ASSERT_EQ(seenByBen.size(), 2u);
    EXPECT_EQ(seenByBen[0].userId, ben);
    EXPECT_EQ(seenByBen[0].rank, 1);
    EXPECT_EQ(seenByBen[1].userId, ann);
    EXPECT_EQ(seenByBen[1].userName, "Ann");
    EXPECT_EQ(seenByBen[1].rank, 2);
    EXPECT_EQ(seenByBen[1].formattedValue, "42");

    installation("a", "Ann");
    // The sign-in loads the caches from the board: Ann's own 42 comes back.
    ASSERT_TRUE(runUntil([] { return ClsData::G_LB_BScore == 42; }));
    const auto seenByAnn = boardS();
    ASSERT_EQ(seenByAnn.size(), 2u);
    EXPECT_EQ(seenByAnn[0].userName, "Ben");
    EXPECT_EQ(seenByAnn[0].rank, 1);

    // The screen's page: the top with names, and the player with its neighbours.
    std::optional<std::optional<services::BoardPage>> page;
    server().loadBoardPage(online_->LeaderboardIdS, 1, [&](const auto& p) { page = p; });
    ASSERT_TRUE(runUntil([&] { return page.has_value(); }));
    ASSERT_TRUE(page->has_value());
    EXPECT_EQ((*page)->playerCount, 2);
    ASSERT_EQ((*page)->aroundMe.size(), 2u);
    EXPECT_EQ((*page)->aroundMe[1].userId, ann);
}

TEST_F(OnlineGame, ACloudSaveComesBackOnAFreshInstallationSignedInByNameAndPassword) {
    installation("a", "Ann");
    writeProgress();
    online_->SaveToCloudStart();
    finishFlow();
    ASSERT_FALSE(shown("SprCloudSaveMsg"));
    EXPECT_EQ(accountCall(&ServerGameServices::giveCredentials, "ann", "short"),
              "A name is 3 to 32 of a-z, 0-9, '.', '_' and '-'; a password 8 to 128 characters.");
    EXPECT_EQ(accountCall(&ServerGameServices::giveCredentials, "ann", "correct horse"), "");
    EXPECT_EQ(server().loginName(), "ann");

    installation("b", "Ben");  // another player: the name is taken, and none of Ann's slots show
    EXPECT_EQ(accountCall(&ServerGameServices::giveCredentials, "ann", "another password"),
              "That name is taken. Choose another.");
    EXPECT_EQ(serverRevisionOfFirstSlot(), 0);

    installation("c", "Ann on a new machine");
    EXPECT_EQ(accountCall(&ServerGameServices::signInWithPassword, "ann", "wrong password"), "Wrong name or password.");
    EXPECT_EQ(accountCall(&ServerGameServices::signInWithPassword, "ann", "correct horse"), "");
    EXPECT_EQ(online_->client->localUserName(), "Ann");
    online_->LoadFromCloudStart();
    finishFlow();
    EXPECT_FALSE(shown("SprCloudLoadMsg"));
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 12345);
    EXPECT_FALSE(ClsData::G_SoundBgmFlag);
    EXPECT_TRUE(ClsData::G_NOAdMode);
}

// Giving or changing the credentials asks for a recent sign-in: a device session older than that
// signs in afresh with the device's secret on its own; a password session the player renews.
TEST_F(OnlineGame, CredentialsAreGivenFromAnOldDeviceSessionAndAnOldPasswordSessionIsAskedToSignInAgain) {
    installation("a", "Ann");
    auto ageSessions = [&] {
        auto db = harness_.database();
        pqxx::nontransaction work(*db);
        work.exec("UPDATE sessions SET created_at = now() - interval '1 hour'");
    };
    ageSessions();
    EXPECT_EQ(accountCall(&ServerGameServices::giveCredentials, "ann", "correct horse"), "");
    EXPECT_EQ(server().loginName(), "ann");

    installation("b", "Ann elsewhere");
    EXPECT_EQ(accountCall(&ServerGameServices::signInWithPassword, "ann", "correct horse"), "");
    ageSessions();
    EXPECT_EQ(accountCall(&ServerGameServices::giveCredentials, "ann", "battery staple"),
              "Sign in again with the name and password first.");
    EXPECT_EQ(accountCall(&ServerGameServices::signInWithPassword, "ann", "correct horse"), "");
    EXPECT_EQ(accountCall(&ServerGameServices::giveCredentials, "ann", "battery staple"), "");
    EXPECT_EQ(accountCall(&ServerGameServices::signInWithPassword, "ann", "battery staple"), "");
}

// Someone guessing at the account's password holds back sign-ins from unknown installations, never
// from one that signed in to the account before.
TEST_F(OnlineGame, AnInstallationThatSignedInBeforeSignsInWhileTheAccountsPasswordIsGuessedAt) {
    installation("a", "Ann");
    EXPECT_EQ(accountCall(&ServerGameServices::giveCredentials, "ann", "correct horse"), "");
    installation("b", "Ann elsewhere");
    EXPECT_EQ(accountCall(&ServerGameServices::signInWithPassword, "ann", "correct horse"), "");
    int heldBack = 0;
    for (int i = 0; i < 10; ++i)
        heldBack += harness_.call("POST", "/v1/auth/password", {{"name", "ann"}, {"password", "guess"}}).status == 429;
    ASSERT_GT(heldBack, 0);
    installation("c", "Ann on a new machine");
    EXPECT_EQ(accountCall(&ServerGameServices::signInWithPassword, "ann", "correct horse"),
              "Too many tries. Wait a moment.");
    installation("b", "Ann elsewhere");
    EXPECT_EQ(accountCall(&ServerGameServices::signInWithPassword, "ann", "correct horse"), "");
}

// A set written from two installations of one account: the one that wrote second is refused.
TEST_F(OnlineGame, ACommitOverAReplacedVersionIsRefusedAndTheOtherCopyKept) {
    installation("a", "Ann");
    EXPECT_EQ(accountCall(&ServerGameServices::giveCredentials, "ann", "correct horse"), "");
    services::CompletionQueue queue(*scene_);
    ServerGameServices other(queue, services::ServerSettings{url(), ""}, "", "Ann elsewhere", {});
    other.initialize({.enableSavedGames = true});
    std::optional<std::string> signedIn;
    other.signInWithPassword("ann", "correct horse", [&](const std::string& e) { signedIn = e; });
    ASSERT_TRUE(runUntil([&] { return signedIn.has_value(); }));
    ASSERT_EQ(*signedIn, "");

    const std::string slot = "upl8wse9ds3sfsd2.icfg";
    auto open = [&](services::GameServicesClient& client) {
        std::optional<services::SavedGameMetadata> game;
        client.openWithAutomaticConflictResolution(slot, services::DataSource::ReadNetworkOnly,
                                                   services::ConflictResolutionStrategy::UseLongestPlaytime,
                                                   [&](auto, const services::SavedGameMetadata& g) { game = g; });
        EXPECT_TRUE(runUntil([&] { return game.has_value(); }));
        return game.value_or(services::SavedGameMetadata{});
    };
    auto commit = [&](services::GameServicesClient& client, const services::SavedGameMetadata& game,
                      const std::string& text, std::int64_t playedMs) {
        std::optional<services::SavedGameRequestStatus> status;
        services::SavedGameMetadataUpdate update;
        update.playedTime = std::chrono::milliseconds(playedMs);
        client.commitUpdates({{game, update, {text.begin(), text.end()}}},
                             [&](services::SavedGameRequestStatus s, const auto&) { status = s; });
        EXPECT_TRUE(runUntil([&] { return status.has_value(); }));
        return status.value_or(services::SavedGameRequestStatus::InternalError);
    };
    auto stored = [&] {
        const services::SavedGameMetadata game = open(other);
        std::optional<std::vector<std::uint8_t>> data;
        other.readBinaryData(game, [&](auto, const std::vector<std::uint8_t>& d) { data = d; });
        EXPECT_TRUE(runUntil([&] { return data.has_value(); }));
        return std::make_pair(game.revision, std::string(data->begin(), data->end()));
    };

    // Whatever the play times, a commit over a version another installation replaced is refused
    // whole and the other copy stays: the game reads it again and merges (see the merge cases).
    for (const std::int64_t gamePlayedMs : {1000, 9000}) {
        SCOPED_TRACE(gamePlayedMs);
        const services::SavedGameMetadata mine = open(*online_->client);
        ASSERT_EQ(commit(other, open(other), "other", 5000), services::SavedGameRequestStatus::Success);
        const int conflictsBefore = server().stats().conflicts;
        EXPECT_EQ(commit(*online_->client, mine, "game", gamePlayedMs),
                  services::SavedGameRequestStatus::ConflictError);
        EXPECT_EQ(server().stats().conflicts, conflictsBefore + 1);
        EXPECT_EQ(stored().second, "other");
    }
}

TEST_F(OnlineGame, AServerThatStopsGivesTheLocalFaultsMessagesAndLosesNothing) {
    installation("a", "Ann");
    writeProgress();
    postStarsS(42);
    const auto before = dataFiles();
    harness_.server().stop();
    harness_.server().wait();

    online_->SaveToCloudStart();
    finishFlow();
    EXPECT_TRUE(shown("SprCloudSaveMsg"));
    online_->LoadFromCloudStart();
    finishFlow();
    EXPECT_TRUE(shown("SprCloudLoadMsg"));
    ClsData::G_CurrStarS = 60;
    online_->ReportScoreBScore();
    step(30);
    EXPECT_EQ(ClsData::G_LB_BScore, 42);
    EXPECT_EQ(dataFiles(), before);
}

// The fault switches act on the server back end as on the local one, at the call.
TEST_F(OnlineGame, FaultSwitchesFailTheServerCallsTheyName) {
    installation("a", "Ann");
    writeProgress();
    const auto before = dataFiles();
    for (const char* fault : {"open", "commit"}) {
        SCOPED_TRACE(fault);
        popupObject("SprCloudSaveMsg")->setActive(false);
        ASSERT_EQ(ServiceFaults::runCommand({fault}), "");
        online_->SaveToCloudStart();
        finishFlow();
        EXPECT_TRUE(shown("SprCloudSaveMsg"));
    }
    EXPECT_EQ(dataFiles(), before);
    // Nothing of either save reached the server.
    EXPECT_EQ(serverRevisionOfFirstSlot(), 0);

    ::setenv(ServiceFaults::kEnvironmentVariable, "signin", 1);
    installation("a", "Ann", false);
    ::unsetenv(ServiceFaults::kEnvironmentVariable);
    ASSERT_TRUE(runUntil([] { return ClsData::G_UserID == "Not UserID"; }));
    EXPECT_FALSE(online_->GAuthented);
}

// A server that answers with an error, or too slowly, fails the sign-in within the deadline.
TEST_F(OnlineGame, AFailingOrSlowServerFailsTheSignInAsTheLocalFaultDoes) {
    struct Case {
        const char* what;
        std::string reply;
        std::size_t atOnce;
    };
    const std::string error =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 2\r\nContent-Type: application/json\r\n\r\n{}";
    const std::string slow = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, ' ');
    for (const Case& c : {Case{"503", error, error.size()}, Case{"a byte a second", slow, 20}}) {
        SCOPED_TRACE(c.what);
        DrippingServer drip(c.reply, c.atOnce, std::chrono::milliseconds(1000));
        persist::BuildConfig config = persist::BuildConfig::current();
        config.serverUrl = drip.url();
        config.serverTimeoutMs = 300;
        persist::BuildConfig::setCurrent(config);
        const auto started = std::chrono::steady_clock::now();
        installation("slow", "Ann", false);
        ASSERT_TRUE(runUntil([&] { return ClsData::G_UserID == "Not UserID"; }));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
        EXPECT_FALSE(online_->GAuthented);
    }
}

}  // namespace
