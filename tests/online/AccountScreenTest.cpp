// The account screen and the board pages of the whole game scene over a real lumen-server: the
// name-and-password flows with their messages, typed through the runner's `type`, the back key,
// a password sign-in that outlives the run, and two players on one board's page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "OnlineSceneFixture.h"
#include "ServerHarness.h"
#include "app/AccountPanel.h"
#include "app/LeaderboardPanel.h"
#include "app/MenuHide.h"
#include "engine/ScriptRunner.h"
#include "engine/Widgets.h"
#include "services/DeviceIdentity.h"
#include "services/GameGoogleManager.h"
#include "services/ServerGameServices.h"

namespace {

class AccountScreen : public onlinetest::OnlineScene {
protected:
    void SetUp() override {
        OnlineScene::SetUp();
        useServerAt(harness_.server().port());
    }

    std::string identityFile(const std::string& folder) const {
        return (root() / folder / services::DeviceIdentity::kFileName).string();
    }

    AccountPanel& panel() { return *AccountPanel::instance; }
    services::ServerGameServices& server() { return *GameGoogleManager::instance->serverClient(); }
    std::string userId() { return GameGoogleManager::instance->client->localUserId(); }

    // Types into a field the way a script does: a click on it, then the runner's `type`.
    void typeInto(const std::string& field, const std::string& text) {
        (panel().*(field == "AccountName" ? &AccountPanel::FieldName : &AccountPanel::FieldPassword))->setText("");
        click(field);
        std::ostringstream out;
        engine::ScriptRunner runner(*scene, apptest::kFrame, out);
        ASSERT_EQ(runner.runLine("type \"" + text + "\""), "");
    }
    // Fills both fields, presses the button and waits for the screen's answer.
    std::string submit(const std::string& button, const std::string& name, const std::string& password) {
        typeInto("AccountName", name);
        typeInto("AccountPassword", password);
        click(button);
        EXPECT_TRUE(runUntil([this] { return !panel().busy(); }));
        return panel().LblMessage->text;
    }

    servertest::ServerHarness harness_;
};

TEST_F(AccountScreen, GivesANameSignsOutAndBackInWithClearMessagesAndTheBackKeyClosesIt) {
    installation("a", "Ann");
    const std::string ann = userId();
    openAccountScreen();
    EXPECT_TRUE(panel().ServerPart->activeSelf());
    EXPECT_FALSE(panel().LocalNotice->activeSelf());
    EXPECT_EQ(panel().LblUser->shownText(), "Ann");
    EXPECT_EQ(panel().LblLoginName->text, "No name and password yet");

    EXPECT_EQ(submit("AccountGiveCredentials", "ann.lee", "correct horse"),
              "This account now has that name and password.");
    EXPECT_EQ(server().loginName(), "ann.lee");
    step();
    EXPECT_EQ(panel().LblLoginName->shownText(), "ann.lee");
    EXPECT_EQ(panel().FieldPassword->text(), "") << "the password is not kept once sent";

    click("AccountSignOut");
    EXPECT_EQ(panel().LblMessage->text, "Signed out.");
    EXPECT_EQ(ClsData::G_UserID, "Not UserID");
    EXPECT_EQ(panel().LblUser->shownText(), "Not signed in");
    step();
    EXPECT_EQ(panel().LblLoginName->text, "You signed out.");
    EXPECT_FALSE(panel().BtnGive->object().activeInHierarchy()) << "a name can only be given to a signed-in account";
    EXPECT_FALSE(panel().BtnSignOut->object().activeInHierarchy());

    EXPECT_EQ(submit("AccountSignIn", "ann.lee", "wrong horse"), "Wrong name or password.");
    EXPECT_FALSE(GameGoogleManager::instance->CheckLogin());
    EXPECT_EQ(submit("AccountSignIn", "ann.lee", "correct horse"), "Signed in.");
    EXPECT_EQ(userId(), ann);
    EXPECT_EQ(ClsData::G_UserID, "Ann");

    back();
    EXPECT_FALSE(panel().isShowing());
    EXPECT_EQ(scene->focus().typingField(), nullptr) << "typing goes nowhere once the screen is closed";

    installation("b", "Ben");
    openAccountScreen();
    EXPECT_EQ(submit("AccountGiveCredentials", "ann.lee", "another one"), "That name is taken. Choose another.");
    EXPECT_EQ(server().loginName(), "");
    EXPECT_EQ(submit("AccountGiveCredentials", "", ""), "Type a name and a password.");
}

TEST_F(AccountScreen, APasswordSignInLastsBeyondTheRunWithItsTokenKeptOwnerOnlyAndNeverThePassword) {
    installation("a", "Ann");
    const std::string ann = userId();
    openAccountScreen();
    ASSERT_EQ(submit("AccountGiveCredentials", "ann.lee", "correct horse"),
              "This account now has that name and password.");

    installation("c", "Cid");
    const std::string cid = userId();
    ASSERT_NE(cid, ann);
    openAccountScreen();
    ASSERT_EQ(submit("AccountSignIn", "ann.lee", "correct horse"), "Signed in.");
    const std::string kept = engine::readWholeFile(identityFile("c"));
    EXPECT_EQ(kept.find("correct horse"), std::string::npos);
    EXPECT_NE(kept.find("session_token"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(identityFile("c").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    installation("c", "Cid");  // the next start of the same installation
    EXPECT_EQ(userId(), ann);
    EXPECT_EQ(ClsData::G_UserID, "Ann");
    EXPECT_EQ(server().loginName(), "ann.lee");

    openAccountScreen();
    click("AccountSignOut");
    EXPECT_EQ(engine::readWholeFile(identityFile("c")).find("session_token"), std::string::npos);
    // Signed out on purpose: the next start signs in to nothing, not even the device's own account.
    installation("c", "Cid", false);
    run(5);
    EXPECT_FALSE(GameGoogleManager::instance->GAuthented);
    EXPECT_EQ(text("LblUserID"), "Guest");
    openAccountScreen();
    click("AccountSignInDevice");  // the player's own sign-in: the installation's account again
    ASSERT_TRUE(runUntil([] { return GameGoogleManager::instance->GAuthented; }));
    EXPECT_EQ(userId(), cid);
    step();  // the header reads the account at its next frame
    EXPECT_EQ(text("LblUserID"), "Cid");
}

TEST_F(AccountScreen, ASessionTheServerEndedFallsBackToTheDeviceAccountAndIsForgotten) {
    installation("a", "Ann");
    openAccountScreen();
    ASSERT_EQ(submit("AccountGiveCredentials", "ann.lee", "correct horse"),
              "This account now has that name and password.");
    installation("c", "Cid");
    const std::string cid = userId();
    openAccountScreen();
    ASSERT_EQ(submit("AccountSignIn", "ann.lee", "correct horse"), "Signed in.");
    scene.reset();
    auto db = harness_.database();
    pqxx::work work(*db);
    work.exec0("UPDATE sessions SET expires_at = now() - interval '1 second'");
    work.commit();

    installation("c", "Cid");
    EXPECT_EQ(userId(), cid);
    EXPECT_EQ(engine::readWholeFile(identityFile("c")).find("session_token"), std::string::npos);
}

TEST_F(AccountScreen, TheBoardPageShowsTwoPlayersWithNamesRanksAndThePlayersOwnLine) {
    // Posted straight to the S board: the game's own offer reads the stage records' stars.
    const auto postStarsS = [this](int stars) {
        std::optional<bool> posted;
        GameGoogleManager& online = *GameGoogleManager::instance;
        online.client->reportScore(stars, online.LeaderboardIdS, [&](bool ok) { posted = ok; });
        ASSERT_TRUE(runUntil([&] { return posted.has_value(); }));
        ASSERT_TRUE(*posted);
    };
    installation("a", "Ann");
    postStarsS(42);
    installation("b", "Ben");
    postStarsS(7);

    click("LoadLeaderBoard");
    auto* boards = dynamic_cast<services::LeaderboardPanel*>(GameGoogleManager::instance->LeaderboardScreen);
    ASSERT_NE(boards, nullptr);
    EXPECT_TRUE(boards->isShowing()) << "the press shows the screen at once";
    EXPECT_EQ(boards->boardsStatus(), "Loading...");
    ASSERT_TRUE(runUntil([&] { return boards->boardsStatus().empty(); }));
    click("LeaderboardRow0");
    ASSERT_TRUE(boards->showingPage());
    ASSERT_TRUE(runUntil([&] { return boards->LineName[0]->text == "Ann"; }));
    EXPECT_EQ(boards->PageTitle->text, "Stars of the S stages");
    EXPECT_EQ(boards->PageStatus->text, "2 players");
    EXPECT_EQ(boards->LineRank[0]->text, "#1");
    EXPECT_EQ(boards->LineScore[0]->text, "42");
    EXPECT_EQ(boards->LineRank[1]->text, "#2");
    EXPECT_EQ(boards->LineName[1]->text, "Ben");
    EXPECT_EQ(boards->LineScore[1]->text, "7");
    EXPECT_EQ(boards->LineName[2]->text, "") << "the player's own line is not repeated below the top";
    EXPECT_NE(boards->LineName[1]->color.b, boards->LineName[0]->color.b) << "the player's own line stands out";

    click("LeaderboardBack");
    EXPECT_FALSE(boards->showingPage());
    EXPECT_TRUE(boards->isShowing());
}

}  // namespace
