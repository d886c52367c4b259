// Quitting with progress the cloud does not hold yet: the quit waits for a quiet save, and never
// longer than its short deadline. With nothing new, signed out or offline it goes at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <pqxx/pqxx>

#include "OnlineSceneFixture.h"
#include "ServerHarness.h"
#include "engine/AtomicFile.h"
#include "persist/EndlessFile.h"
#include "app/PopUPMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSlotEndless = "upl8wse9ds3sfsd2.icfg";

class QuitSave : public onlinetest::OnlineScene {
protected:
    GameGoogleManager& online() { return *GameGoogleManager::instance; }

    // A new endless best, kept in its file as the endless mode keeps it.
    void newEndlessBest(std::int64_t best) {
        ClsData::G_EndlessHCurrScore = best;
        engine::writeFileAtomically(
            ClsData::G_RootPAthpersistentDataPath + "/" + persist::endlessfile::kFileName,
            AesEncryptor::Encrypt(persist::endlessfile::formatBest(best), ClsData::G_EncryptFlag) + "\n");
    }

    // The player's two ways out: the quit question's answer, and the window's close.
    void quitBy(bool question) {
        if (question) {
            PopUPMgr::instance->SetSprGameQuitStart(true);
            click("GameQuitOK");
        } else {
            scene->requestQuit();
        }
    }
    bool quit() const { return scene->platform().quitRequested(); }

    // The endless slot's text in the account's cloud copy ("" when never written).
    static std::string cloudEndless(const std::string& postgres, const std::string& accountId) {
        pqxx::connection db(postgres);
        pqxx::work work(db);
        const pqxx::result rows =
            work.exec_params("SELECT convert_from(data, 'UTF8') FROM slots WHERE account_id = $1 AND name = $2",
                             std::stoll(accountId), kSlotEndless);
        return rows.empty() ? std::string() : rows[0][0].as<std::string>();
    }
};

TEST_F(QuitSave, NothingNewOrSignedOutQuitsAtOnce) {
    servertest::ServerHarness harness;
    useServerAt(harness.server().port());
    for (const bool question : {true, false}) {
        SCOPED_TRACE(question ? "the quit question" : "the window's close");
        const std::string way = question ? "question" : "close";
        installation(way + "-same", "Ann");
        quitBy(question);
        EXPECT_TRUE(quit()) << "nothing new since the sign-in";

        installation(way + "-out", "Ann");
        openAccountScreen();
        click("AccountSignOut");
        click("AccountClose");
        newEndlessBest(777);
        quitBy(question);
        EXPECT_TRUE(quit()) << "signed out";
    }
}

TEST_F(QuitSave, NewProgressIsInTheCloudWhenTheQuitGoes) {
    servertest::ServerHarness harness;
    useServerAt(harness.server().port());
    for (const bool question : {true, false}) {
        SCOPED_TRACE(question ? "the quit question" : "the window's close");
        installation(question ? "a" : "b", "Ann");
        const std::string account = online().client->localUserId();
        const std::int64_t best = question ? 4321 : 8765;
        newEndlessBest(best);
        const auto asked = Clock::now();
        quitBy(question);
        EXPECT_FALSE(quit()) << "the quit waits for its save";
        EXPECT_TRUE(popupOpen("SprCloudSaveLoading")) << "and says why the game is still there";
        EXPECT_FALSE(popupOpen("SprGameQuit")) << "the question is answered";
        if (question) keepScreenshot("quit-saving");
        scene->requestQuit();  // asked again meanwhile: still the one quit, still waiting
        EXPECT_FALSE(quit());
        ASSERT_TRUE(runUntil([&] { return quit(); }, std::chrono::seconds(10)));
        EXPECT_LT(Clock::now() - asked, GameGoogleManager::kQuitSaveDeadline);
        EXPECT_EQ(cloudEndless(harness.config().postgresConnection, account), persist::endlessfile::formatBest(best));
        EXPECT_EQ(online().cloudFlow().lastSave().outcome, services::CloudOutcome::Saved);
    }
}

// The server stops answering after the sign-in (its process stopped): the quit goes at the
// deadline, though the request's own deadline is longer.
TEST_F(QuitSave, AServerThatDoesNotAnswerHoldsTheQuitOnlyUntilTheDeadline) {
    const std::filesystem::path folder = root() / "server";
    std::filesystem::create_directories(folder);
    const server::ServerConfig config =
        servertest::testConfig(servertest::sharedPostgres(), servertest::sharedRedis(), folder);
    servertest::ServerProcess process(config, folder);
    useServerAt(process.port(), 8000);
    for (const bool question : {true, false}) {
        SCOPED_TRACE(question ? "the quit question" : "the window's close");
        installation(question ? "a" : "b", "Ann");
        newEndlessBest(question ? 1111 : 2222);
        process.signal(SIGSTOP);
        const auto asked = Clock::now();
        quitBy(question);
        EXPECT_FALSE(quit());
        ASSERT_TRUE(runUntil([&] { return quit(); }, std::chrono::seconds(10)));
        const auto held = Clock::now() - asked;
        process.signal(SIGCONT);
        EXPECT_GE(held, GameGoogleManager::kQuitSaveDeadline);
        EXPECT_LT(held, GameGoogleManager::kQuitSaveDeadline + std::chrono::milliseconds(1500));
        EXPECT_TRUE(online().Cloudflag()) << "the save was still waiting for its answer";
    }
}

}  // namespace
