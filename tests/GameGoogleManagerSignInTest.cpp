// Sign-in, sign-out, the version check (from a database document and from a local HTTP server)
// and the update of GameGoogleManager.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LocalHttpServer.h"
#include "ParamNames.h"
#include "ServicesFixture.h"
#include "services/SignInChoice.h"

namespace {

using namespace servicestest;
using services::ServiceFault;
using services::ServiceFaults;

// ---- Sign-in

class SignIn : public ServicesScene {};

TEST_F(SignIn, AFailedSignInShowsNotUserIDAndALaterOneTheNameWithTheCaches) {
    ServiceFaults::failNext(ServiceFault::SignIn);
    scene_->begin();
    ASSERT_TRUE(runUntil([] { return !ClsData::G_UserID.empty(); }));
    EXPECT_EQ(ClsData::G_UserID, "Not UserID");
    EXPECT_FALSE(online_->GAuthented);
    EXPECT_FALSE(online_->CheckLogin());

    // Scores left on the account by an earlier session.
    services::LocalAccountStore& store = account().store();
    const services::StoredProfile me = store.signIn("Tester");
    store.postScore(online_->LeaderboardIdB, me, 321);

    online_->SignIn();
    ASSERT_TRUE(runUntil([this] { return online_->GAuthented; }));
    EXPECT_EQ(ClsData::G_UserID, "Tester");
    ASSERT_TRUE(runUntil([] { return ClsData::G_LB_BCount == 321; }));
}

// A failed sign-in is tried again by itself, after 2, 4, 8, ... seconds of game time, until one
// succeeds; then no attempt is due.
TEST_F(SignIn, AFailedSignInIsTriedAgainWithGrowingWaitsUntilItSucceeds) {
    ServiceFaults::setAlways(ServiceFault::SignIn, true);
    scene_->begin();
    // The frames between one attempt and the next.
    std::vector<int> gaps;
    int attempts = account().stats().authenticateCalls, since = 0;
    while (gaps.size() < 4 && since < 40 * 60) {
        step();
        ++since;
        if (account().stats().authenticateCalls == attempts) continue;
        attempts = account().stats().authenticateCalls;
        gaps.push_back(since);
        since = 0;
    }
    ASSERT_EQ(gaps.size(), 4u);
    const int expected[] = {2 * 60, 4 * 60, 8 * 60, 16 * 60};
    for (std::size_t k = 0; k < gaps.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(gaps[k], expected[k], 2);  // and the frame its failure takes to land
    }
    ServiceFaults::setAlways(ServiceFault::SignIn, false);
    step(32 * 60 + 4);
    EXPECT_TRUE(online_->GAuthented);
    EXPECT_EQ(ClsData::G_UserID, "Tester");
    EXPECT_EQ(online_->SignInRetryDelay(), 0.0);
    const int calls = account().stats().authenticateCalls;
    step(120 * 60);
    EXPECT_EQ(account().stats().authenticateCalls, calls);
}

// The player's sign-out stands against a sign-in already on its way, and is kept in the data
// folder; a choice file that is not ours is logged and read as no sign-out.
TEST_F(SignIn, ASignOutStandsAgainstASignInOnItsWayAndIsKept) {
    scene_->begin();  // the start-up sign-in is asked for, its answer still to come
    online_->SignOut();
    step(3 * 60);
    EXPECT_FALSE(online_->GAuthented);
    EXPECT_FALSE(online_->CheckLogin());
    EXPECT_EQ(online_->SignInRetryDelay(), 0.0) << "nothing signs in again by itself";
    const std::string choice = (home_ / "user" / services::SignInChoice::kFileName).string();
    EXPECT_EQ(engine::readWholeFile(choice), "signed-out\n");

    online_->SignInByPlayer();
    ASSERT_TRUE(runUntil([this] { return online_->GAuthented; }));
    EXPECT_EQ(engine::readWholeFile(choice), "signed-in\n");

    engine::writeFileAtomically(choice, "maybe\n");
    const services::SignInChoice reread((home_ / "user").string());
    EXPECT_FALSE(reread.signedOut());
    const std::string log = engine::readWholeFile(ClsData::G_RootPAthpersistentDataPath + "/ErrorLog.log");
    EXPECT_NE(log.find("SignInChoice::read error=unknown choice \"maybe\""), std::string::npos) << log;
}

TEST_F(SignIn, SignInWhileSignedInAsksNothing) {
    startSignedIn();
    const int calls = account().stats().authenticateCalls;
    online_->SignIn();
    step(2);
    EXPECT_EQ(account().stats().authenticateCalls, calls);
}

TEST_F(SignIn, SignOutLeavesTheCaches) {
    startSignedIn();
    ClsData::G_LB_EScore = 55;
    online_->SignOut();
    EXPECT_EQ(ClsData::G_UserID, "Not UserID");
    EXPECT_FALSE(online_->GAuthented);
    EXPECT_FALSE(online_->CheckLogin());
    EXPECT_EQ(ClsData::G_LB_EScore, 55);
}

TEST_F(SignIn, TheUpdateOpensTheStoreAddressAndQuits) {
    std::vector<std::string> opened;
    scene_->platform().urlOpener = [&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    startSignedIn();
    online_->RunAppUpGrade();
    EXPECT_EQ(opened, std::vector<std::string>{persist::BuildConfig::current().storeUrl});
    EXPECT_TRUE(scene_->platform().quitRequested());
}

// ---- Version check

enum class Source { File, Http };

struct VersionCase {
    const char* name;
    const char* installed;
    std::string value;  // JSON of the ZQVersion value; empty: no such key
    const char* popup;  // "SprVersionUP1", "SprVersionUP2" or ""
    bool debugLine;
};

const std::vector<VersionCase> kVersionCases{
    {"Same", "1.2.3", R"("1.2.3")", "", true},
    {"SameWithBlanksInstalled", " 1.2.3\n", R"("1.2.3")", "", true},
    {"NewMajor", "1.2.3", R"("2.0.0")", "SprVersionUP1", false},
    {"NewMinor", "1.2.3", R"("1.3.0")", "SprVersionUP2", false},
    {"NewPatchOnly", "1.2.3", R"("1.2.9")", "", false},
    {"OlderMajorNewerMinor", "2.0.0", R"("1.5.0")", "SprVersionUP2", false},
    {"TwoParts", "1.2.3", R"("1.2")", "", false},
    {"NotANumber", "1.2.3", R"("x.9.0")", "", false},
    {"NumberValue", "1.2.3", "2", "", false},
    {"MissingKey", "1.2.3", "", "", false},
};

class VersionCheck : public ServicesScene, public testing::WithParamInterface<std::tuple<Source, VersionCase>> {
protected:
    Source source() const { return std::get<0>(GetParam()); }
    const VersionCase& versionCase() const { return std::get<1>(GetParam()); }

    std::string document() const {
        return versionCase().value.empty() ? R"({"Other": "9.9.9"})" : R"({"ZQVersion": )" + versionCase().value + "}";
    }
    void configure(persist::BuildConfig& config) override {
        if (source() != Source::Http) return;
        const std::string reply = versionCase().value.empty() ? "null" : versionCase().value;
        server_ = std::make_unique<LocalHttpServer>([reply](httplib::Server& s) {
            s.Get("/db/ZQVersion.json", [reply](const httplib::Request&, httplib::Response& res) {
                res.set_content(reply, "application/json");
            });
        });
        config.databaseUrl = server_->url() + "/db/";
    }
    void adjustPlatform(engine::PlatformInfo& info) override { info.version = versionCase().installed; }
    void SetUp() override {
        engine::setConsoleSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            console_.push_back(line);
        });
        ServicesScene::SetUp();
        if (source() == Source::File) writeDatabase(document());
    }
    void TearDown() override {
        ServicesScene::TearDown();
        server_.reset();
        engine::setConsoleSink(nullptr);
    }
    bool consoleHas(const std::string& line) {
        std::lock_guard lock(mutex_);
        return std::find(console_.begin(), console_.end(), line) != console_.end();
    }

    std::unique_ptr<LocalHttpServer> server_;
    std::mutex mutex_;
    std::vector<std::string> console_;
};

TEST_P(VersionCheck, OffersTheUpdateTheVersionsCallFor) {
    scene_->begin();
    ASSERT_TRUE(runUntil([this] { return !online_->lastVersionOffer().empty(); }, 3000));
    step(2);
    const std::string popup = versionCase().popup;
    EXPECT_EQ(shown("SprVersionUP1"), popup == "SprVersionUP1");
    EXPECT_EQ(shown("SprVersionUP2"), popup == "SprVersionUP2");
    EXPECT_EQ(ClsData::G_PopUpFlag1, popup == "SprVersionUP2") << "the mandatory update is not closed by Back";
    EXPECT_EQ(consoleHas("VersionCheckRecv No New Version"), versionCase().debugLine);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionCheck,
                         testing::Combine(testing::Values(Source::File, Source::Http),
                                          testing::ValuesIn(kVersionCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Source::File ? "File" : "Http") + "_" +
                                    std::get<1>(info.param).name;
                         });

class VersionCheckOff : public ServicesScene {
    void configure(persist::BuildConfig&) override { ClsData::WriteLeaderBoardFlag = false; }
};

TEST_F(VersionCheckOff, WithTheReleaseSwitchOffNoDatabaseIsRead) {
    writeDatabase(R"({"ZQVersion": "9.0.0"})");
    startSignedIn();
    step(30);
    EXPECT_EQ(online_->database(), nullptr);
    EXPECT_FALSE(shown("SprVersionUP1"));
}

// A database that cannot be read ends the check quietly and leaves the game as it was.
class VersionCheckUnreadable : public ServicesScene, public testing::WithParamInterface<std::string> {
    void configure(persist::BuildConfig& config) override { config.databaseUrl = GetParam(); }
};

TEST_P(VersionCheckUnreadable, NoPopupAndNoLogLine) {
    writeDatabase("{ not json");
    startSignedIn();
    ASSERT_NE(online_->database(), nullptr);
    ASSERT_TRUE(runUntil([this] { return online_->database()->readsInFlight() == 0; }, 3000));
    step(2);
    EXPECT_EQ(online_->lastVersionOffer(), "");
    EXPECT_FALSE(shown("SprVersionUP1"));
    EXPECT_FALSE(shown("SprVersionUP2"));
    EXPECT_FALSE(engine::fileExists(dataFile("/ErrorLog.log")));
    EXPECT_TRUE(online_->GAuthented);
}

INSTANTIATE_TEST_SUITE_P(Addresses, VersionCheckUnreadable,
                         testing::Values("file://assets/realtime.json", "file://assets/missing.json",
                                         "http://127.0.0.1:1", "ftp://example.org/db"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return paramnames::fromText(info.param);
                         });

TEST_F(SignIn, TheDatabaseFaultSwitchMakesTheReadFail) {
    writeDatabase(R"({"ZQVersion": "9.0.0"})");
    ServiceFaults::failNext(ServiceFault::Database);
    startSignedIn();
    ASSERT_TRUE(runUntil([this] { return online_->database()->readsInFlight() == 0; }, 3000));
    step(2);
    EXPECT_FALSE(shown("SprVersionUP1"));
}

}  // namespace
