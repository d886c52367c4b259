// Our game-services account: the SQLite store (profiles, scores, slot versions and their conflict
// resolution) and the client over it (completions in a later frame, statuses, fault switches).
#include "services/LocalGameServices.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

#include "ServicesFixture.h"
#include "services/CompletionQueue.h"
#include "services/LocalAccountStore.h"

namespace {

using namespace servicestest;
using services::LocalAccountStore;
using services::SavedGameMetadata;
using services::SavedGameRequestStatus;

class AccountStore : public testing::Test {
protected:
    void SetUp() override { folder_ = freshFolder("account"); }
    void TearDown() override { fs::remove_all(folder_); }
    std::string path() const { return (folder_ / "nested" / "GameServices.sqlite").string(); }
    static std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }
    static std::string text(const std::vector<std::uint8_t>& data) { return {data.begin(), data.end()}; }
    fs::path folder_;
};

TEST_F(AccountStore, TheProfileKeepsItsIdAndTakesTheNewName) {
    std::string id;
    {
        LocalAccountStore store(path());
        id = store.signIn("First").playerId;
        EXPECT_EQ(id.rfind("local-", 0), 0u);
    }
    LocalAccountStore again(path());
    const auto profile = again.signIn("Second");
    EXPECT_EQ(profile.playerId, id);
    EXPECT_EQ(profile.displayName, "Second");
}

TEST_F(AccountStore, BoardsKeepEachPlayersBestAndRankIt) {
    LocalAccountStore store(path());
    const auto me = store.signIn("Me");
    const services::StoredProfile rival{"rival", "Rival"};
    store.postScore("b", me, 50);
    store.postScore("b", me, 40);  // lower: kept at 50
    store.postScore("b", rival, 70);
    EXPECT_EQ(store.scoreOf("b", me.playerId)->score, 50);
    EXPECT_EQ(store.rankOf("b", 50), 2);
    EXPECT_EQ(store.entryCount("b"), 2);
    const auto top = store.topScores("b", 10);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].playerId, "rival");
    EXPECT_EQ(store.scoreOf("other", me.playerId), std::nullopt);
}

TEST_F(AccountStore, TwoWritersFromOneVersionLeaveAConflictTheLongestPlayTimeWins) {
    LocalAccountStore deviceA(path());
    LocalAccountStore deviceB(path());
    const auto base = deviceA.commitSlot("slot", 0, bytes("base"), "base", 100);
    const auto openA = deviceA.openSlot("slot");
    const auto openB = deviceB.openSlot("slot");
    ASSERT_EQ(openA.revision, base.revision);
    deviceA.commitSlot("slot", openA.revision, bytes("from A"), "A", 5000);
    deviceB.commitSlot("slot", openB.revision, bytes("from B"), "B", 3000);
    EXPECT_EQ(deviceA.versionCount("slot"), 2);
    const auto winner = deviceB.openSlot("slot");
    EXPECT_EQ(text(winner.data), "from A");
    EXPECT_EQ(winner.playedMs, 5000);
    EXPECT_EQ(deviceA.versionCount("slot"), 1);
    EXPECT_EQ(deviceA.readSlot(winner.revision)->description, "A");
}

TEST_F(AccountStore, EqualPlayTimesGoToTheLatestWrite) {
    LocalAccountStore store(path());
    store.commitSlot("slot", 0, bytes("older"), "", 10);
    store.commitSlot("slot", 0, bytes("newer"), "", 10);
    EXPECT_EQ(text(store.openSlot("slot").data), "newer");
}

TEST_F(AccountStore, SlotsCommittedTogetherAreAllStoredOrNoneIs) {
    LocalAccountStore store(path());
    const auto first = store.commitSlot("first", 0, bytes("first v1"), "", 10);
    const auto second = store.commitSlot("second", 0, bytes("second v1"), "", 10);
    // The database refuses the second write half-way through the commit, as a full disk would.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE INSERT ON saved_games WHEN NEW.name = 'second' "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::vector<services::SlotWrite> writes{{"first", first.revision, bytes("first v2"), "", 20, ""},
                                                  {"second", second.revision, bytes("second v2"), "", 20, ""}};
    EXPECT_THROW(store.commitSlots(writes), services::StoreError);
    EXPECT_EQ(text(store.openSlot("first").data), "first v1");
    EXPECT_EQ(text(store.openSlot("second").data), "second v1");
    EXPECT_EQ(store.versionCount("first"), 1);
}

// A store made before devices were kept gains the column (its slots from no known device); a
// replacing write keeps the set it replaces as the previous slots, a refused one keeps nothing
// new, and the next ordinary write drops them.
TEST_F(AccountStore, AReplacingWriteKeepsThePreviousSlotsUntilTheNextOrdinaryWrite) {
    {
        fs::create_directories(fs::path(path()).parent_path());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db,
                         "CREATE TABLE saved_games(revision INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
                         " data BLOB NOT NULL, description TEXT NOT NULL, played_ms INTEGER NOT NULL,"
                         " modified_ms INTEGER NOT NULL);"
                         "INSERT INTO saved_games(name, data, description, played_ms, modified_ms)"
                         " VALUES ('a', x'6f6c64', 'old', 5, 1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    LocalAccountStore store(path());
    const services::StoredSlot old = store.openSlot("a");
    EXPECT_EQ(text(old.data), "old");
    EXPECT_EQ(old.device, "");
    using Previous = LocalAccountStore::Previous;
    using OverOther = LocalAccountStore::OverOther;
    const auto replaced =
        store.commitSlots({{"a", old.revision, bytes("new"), "", 9, "laptop"}}, OverOther::Refuse, Previous::Keep);
    EXPECT_EQ(store.openSlot("a").device, "laptop");
    ASSERT_EQ(store.previousSlots().size(), 1u);
    EXPECT_EQ(text(store.previousSlots()[0].data), "old");
    EXPECT_THROW(store.commitSlots({{"a", old.revision, bytes("stale"), "", 9, ""}}, OverOther::Refuse, Previous::Keep),
                 services::SlotConflict);
    ASSERT_EQ(store.previousSlots().size(), 1u);
    EXPECT_EQ(text(store.previousSlots()[0].data), "old");
    store.commitSlots({{"a", replaced.front().revision, bytes("next"), "", 10, ""}}, OverOther::Refuse);
    EXPECT_TRUE(store.previousSlots().empty());
}

TEST_F(AccountStore, LimitsAndDamage) {
    {
        LocalAccountStore store(path());
        EXPECT_EQ(store.openSlot("never").revision, 0);
        EXPECT_EQ(store.readSlot(12345), std::nullopt);
        EXPECT_THROW(store.commitSlot("big", 0, std::vector<std::uint8_t>(LocalAccountStore::kMaxSlotBytes + 1), "", 0),
                     services::StoreError);
        EXPECT_EQ(store.versionCount("big"), 0);
    }
    EXPECT_TRUE(LocalAccountStore::validSlotName("upl8wse9ds3sfsd2.icfg"));
    for (const char* bad : {"", "a/b", "a b", "\xC3\xA9"}) EXPECT_FALSE(LocalAccountStore::validSlotName(bad)) << bad;
    EXPECT_FALSE(LocalAccountStore::validSlotName(std::string(101, 'a')));

    engine::writeFileAtomically(path(), std::string(4096, 'x'));  // not a database
    EXPECT_THROW(LocalAccountStore{path()}, services::StoreError);
}

// ---- The client

class AccountClient : public ServicesGlobals {
protected:
    void SetUp() override {
        ServicesGlobals::SetUp();
        folder_ = freshFolder("client");
        queue_ = std::make_unique<services::CompletionQueue>(scene_);
        client_ = std::make_unique<services::LocalGameServices>(*queue_, (folder_ / "GameServices.sqlite").string(),
                                                                "Tester", std::vector<services::BoardDefinition>{});
        client_->initialize({.enableSavedGames = true, .debugLog = false});
        client_->activate();
    }
    void TearDown() override {
        client_.reset();
        queue_.reset();
        fs::remove_all(folder_);
        ServicesGlobals::TearDown();
    }
    bool signIn() {
        std::optional<bool> result;
        client_->authenticate([&](bool ok, const std::string&) { result = ok; });
        scene_.step(1.0 / 60);
        return result.value_or(false);
    }
    SavedGameRequestStatus open(const std::string& name, SavedGameMetadata& game) {
        SavedGameRequestStatus status = SavedGameRequestStatus::TimeoutError;
        client_->openWithAutomaticConflictResolution(name, services::DataSource::ReadCacheOrNetwork,
                                                     services::ConflictResolutionStrategy::UseLongestPlaytime,
                                                     [&](SavedGameRequestStatus s, const SavedGameMetadata& g) {
                                                         status = s;
                                                         game = g;
                                                     });
        scene_.step(1.0 / 60);
        return status;
    }
    SavedGameRequestStatus commit(const SavedGameMetadata& game, const std::string& data) {
        SavedGameRequestStatus status = SavedGameRequestStatus::TimeoutError;
        client_->commitUpdate(game, {"desc", std::chrono::milliseconds(1000), std::nullopt}, {data.begin(), data.end()},
                              [&](SavedGameRequestStatus s, const SavedGameMetadata&) { status = s; });
        scene_.step(1.0 / 60);
        return status;
    }
    SavedGameRequestStatus read(const SavedGameMetadata& game, std::string& data) {
        SavedGameRequestStatus status = SavedGameRequestStatus::TimeoutError;
        client_->readBinaryData(game, [&](SavedGameRequestStatus s, const std::vector<std::uint8_t>& d) {
            status = s;
            data.assign(d.begin(), d.end());
        });
        scene_.step(1.0 / 60);
        return status;
    }

    fs::path folder_;
    engine::Scene scene_;
    std::unique_ptr<services::CompletionQueue> queue_;
    std::unique_ptr<services::LocalGameServices> client_;
};

TEST_F(AccountClient, CompletionsArriveInALaterFrameNeverDuringTheCall) {
    int calls = 0;
    long long frame = -1;
    client_->authenticate([&](bool, const std::string&) {
        ++calls;
        frame = scene_.clock().frame();
        // A call made from a completion completes in the frame after.
        client_->reportScore(1, "b", [&](bool) { ++calls; });
    });
    EXPECT_EQ(calls, 0);
    scene_.step(1.0 / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(frame, 1);
    scene_.step(1.0 / 60);
    EXPECT_EQ(calls, 2);
}

TEST_F(AccountClient, SlotsOpenCommitAndReadBack) {
    ASSERT_TRUE(signIn());
    SavedGameMetadata game;
    ASSERT_EQ(open("slot1", game), SavedGameRequestStatus::Success);
    std::string data = "unset";
    EXPECT_EQ(read(game, data), SavedGameRequestStatus::Success);
    EXPECT_EQ(data, "");  // never written
    ASSERT_EQ(commit(game, "payload"), SavedGameRequestStatus::Success);
    EXPECT_EQ(commit(game, "again"), SavedGameRequestStatus::BadInputError);  // the commit closed it
    ASSERT_EQ(open("slot1", game), SavedGameRequestStatus::Success);
    EXPECT_EQ(game.description, "desc");
    EXPECT_EQ(game.totalTimePlayed.count(), 1000);
    EXPECT_EQ(read(game, data), SavedGameRequestStatus::Success);
    EXPECT_EQ(data, "payload");
}

TEST_F(AccountClient, StatusesForBadRequestsAndSwitchedOffServices) {
    SavedGameMetadata game;
    EXPECT_EQ(open("slot1", game), SavedGameRequestStatus::AuthenticationError);
    ASSERT_TRUE(signIn());
    EXPECT_EQ(open("bad name", game), SavedGameRequestStatus::BadInputError);
    SavedGameMetadata notOpened;
    notOpened.filename = "slot1";
    EXPECT_EQ(commit(notOpened, "x"), SavedGameRequestStatus::BadInputError);

    services::ServiceFaults::failNext(services::ServiceFault::Open);
    EXPECT_EQ(open("slot1", game), SavedGameRequestStatus::InternalError);
    ASSERT_EQ(open("slot1", game), SavedGameRequestStatus::Success);
    services::ServiceFaults::failNext(services::ServiceFault::Read);
    std::string data;
    EXPECT_EQ(read(game, data), SavedGameRequestStatus::InternalError);
    services::ServiceFaults::failNext(services::ServiceFault::Commit);
    EXPECT_EQ(commit(game, "x"), SavedGameRequestStatus::InternalError);
    EXPECT_EQ(client_->store().versionCount("slot1"), 0);

    client_->signOut();
    EXPECT_EQ(read(game, data), SavedGameRequestStatus::AuthenticationError);
    services::ServiceFaults::failNext(services::ServiceFault::SignIn);
    EXPECT_FALSE(signIn());
    EXPECT_FALSE(client_->isAuthenticated());
}

TEST_F(AccountClient, ADamagedAccountDatabaseFailsTheSignInAndNothingElse) {
    client_.reset();
    const std::string path = (folder_ / "broken.sqlite").string();
    engine::writeFileAtomically(path, std::string(4096, '\x7f'));
    client_ =
        std::make_unique<services::LocalGameServices>(*queue_, path, "", std::vector<services::BoardDefinition>{});
    client_->initialize({});
    std::string error;
    client_->authenticate([&](bool ok, const std::string& e) { error = ok ? "" : e; });
    scene_.step(1.0 / 60);
    EXPECT_NE(error.find("account database"), std::string::npos) << error;
    EXPECT_EQ(engine::readWholeFile(path), std::string(4096, '\x7f'));  // left as it was
}

TEST(ServiceFaultSwitches, ArmedAfterCallsAlwaysAndCommands) {
    using services::ServiceFault;
    using services::ServiceFaults;
    ServiceFaults::reset();
    ServiceFaults::failNext(ServiceFault::Open, 2);
    ServiceFaults::failNext(ServiceFault::Open);
    EXPECT_EQ(ServiceFaults::armed(), (std::vector<std::string>{"open+2", "open"}));
    EXPECT_TRUE(ServiceFaults::consume(ServiceFault::Open));
    EXPECT_FALSE(ServiceFaults::consume(ServiceFault::Open));
    EXPECT_TRUE(ServiceFaults::consume(ServiceFault::Open));
    EXPECT_FALSE(ServiceFaults::consume(ServiceFault::Open));
    EXPECT_EQ(ServiceFaults::runCommand({"commit", "always"}), "");
    EXPECT_TRUE(ServiceFaults::consume(ServiceFault::Commit));
    EXPECT_TRUE(ServiceFaults::consume(ServiceFault::Commit));
    EXPECT_EQ(ServiceFaults::runCommand({"read", "1"}), "");
    EXPECT_EQ(ServiceFaults::armed(), std::vector<std::string>{"read+1"});
    EXPECT_NE(ServiceFaults::runCommand({"printer"}), "");
    EXPECT_NE(ServiceFaults::runCommand({"read", "-1"}), "");
    EXPECT_EQ(ServiceFaults::runCommand({"clear"}), "");
    EXPECT_TRUE(ServiceFaults::always().empty());
    EXPECT_THROW(ServiceFaults::setAlwaysFromList("signin, bogus"), std::invalid_argument);
    ServiceFaults::setAlwaysFromList(" signin , load,");
    EXPECT_EQ(ServiceFaults::always(), (std::vector<std::string>{"signin", "load"}));
    ServiceFaults::reset();
    // The environment switch skips (and reports) what it does not know.
    setenv(ServiceFaults::kEnvironmentVariable, "post,bogus,database", 1);
    ServiceFaults::loadFromEnvironment();
    unsetenv(ServiceFaults::kEnvironmentVariable);
    EXPECT_EQ(ServiceFaults::always(), (std::vector<std::string>{"post", "database"}));
    ServiceFaults::reset();
}

}  // namespace
