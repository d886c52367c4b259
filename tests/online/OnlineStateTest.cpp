// What the whole game shows of its online state over a real lumen-server: the header names the
// account signed in now after every change, "Guest" and an offline mark while the server cannot
// be reached, a sign-in that follows the server when it comes back, the first cloud save after
// an outage that saves, and a leaderboard press that always answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "OnlineSceneFixture.h"
#include "ServerHarness.h"
#include "app/AccountPanel.h"
#include "app/LeaderboardPanel.h"
#include "engine/ScriptRunner.h"
#include "engine/Widgets.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "services/GameGoogleManager.h"
#include "services/ServerGameServices.h"

namespace {

// A loopback socket bound to a port of its own; listening, it takes connections and never answers.
class LoopbackPort {
public:
    LoopbackPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback port");
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackPort() { release(); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    int port() const { return port_; }
    void listenSilently() { ::listen(fd_, 16); }
    // Frees the port for a server to listen on (nothing answers on it meanwhile).
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class OnlineState : public onlinetest::OnlineScene {
protected:
    GameGoogleManager& online() { return *GameGoogleManager::instance; }
    services::ServerGameServices& server() { return *online().serverClient(); }
    std::string header() {
        step();  // the header reads the account at its next frame
        return text("LblUserID");
    }
    bool offlineMarkShown() { return scene->find("LblOffline")->activeInHierarchy(); }

    std::string submit(const std::string& button, const std::string& name, const std::string& password) {
        AccountPanel& panel = *AccountPanel::instance;
        panel.FieldName->setText(name);
        panel.FieldPassword->setText(password);
        click(button);
        EXPECT_TRUE(runUntil([&] { return !panel.busy(); }));
        return panel.LblMessage->text;
    }

    int slotsOf(servertest::ServerHarness& harness, const std::string& accountId) {
        auto db = harness.database();
        pqxx::work work(*db);
        return work.exec_params1("SELECT count(*) FROM slots WHERE account_id = $1", std::stoll(accountId))[0]
            .as<int>();
    }
};

TEST_F(OnlineState, TheHeaderNamesTheAccountSignedInNowAfterEveryChange) {
    servertest::ServerHarness harness;
    useServerAt(harness.server().port());
    installation("a", "Ann");
    openAccountScreen();
    ASSERT_EQ(submit("AccountGiveCredentials", "ann.lee", "correct horse"),
              "This account now has that name and password.");

    installation("c", "Cid");
    EXPECT_EQ(header(), "Cid") << "right after start, before any stage opened";
    openAccountScreen();
    ASSERT_EQ(submit("AccountSignIn", "ann.lee", "correct horse"), "Signed in.");
    EXPECT_EQ(header(), "Ann") << "after a sign-in to another account";
    online().LoadFromCloudStart();
    ASSERT_TRUE(runUntil([&] { return !online().Cloudflag(); }));
    EXPECT_EQ(header(), "Ann") << "after a load";
    openAccountScreen();
    click("AccountSignOut");
    EXPECT_EQ(header(), "Guest");
    EXPECT_FALSE(offlineMarkShown());
}

// The server is down when the game starts and comes back later: offline, the header says
// "Guest" with its offline mark (never the internal "Not UserID"); the game then signs in by itself.
TEST_F(OnlineState, ServerDownAtStartThenBackSignsInByItself) {
    LoopbackPort port;
    useServerAt(port.port());
    port.release();
    installation("z", "Zoe", false);
    ASSERT_TRUE(runUntil([&] { return ClsData::G_UserID == "Not UserID"; }));
    EXPECT_EQ(header(), "Guest");
    EXPECT_TRUE(offlineMarkShown());
    // The next attempt is due (one may be on its way at this moment: its failure lands at once).
    EXPECT_TRUE(runUntil([&] { return state()["signInRetryIn"].get<double>() > 0.0; }));
    keepScreenshot("offline-header");
    openAccountScreen();
    step();
    EXPECT_EQ(AccountPanel::instance->LblLoginName->text, "The server cannot be reached. Check the connection.");
    click("AccountClose");

    servertest::ServerHarness harness([&](server::ServerConfig& c) { c.port = port.port(); });
    ASSERT_TRUE(runUntil([&] { return online().GAuthented; }));
    EXPECT_EQ(header(), "Zoe");
    EXPECT_FALSE(offlineMarkShown());
    EXPECT_EQ(state()["signInRetryIn"].get<double>(), 0.0);
}

// The first Save press after an outage signs in and saves: the account holds the slots at once.
TEST_F(OnlineState, TheFirstSaveAfterAnOutageSignsInAndSaves) {
    LoopbackPort port;
    useServerAt(port.port());
    port.release();
    installation("z", "Zoe", false);
    ASSERT_TRUE(runUntil([&] { return ClsData::G_UserID == "Not UserID"; }));
    servertest::ServerHarness harness([&](server::ServerConfig& c) { c.port = port.port(); });
    ASSERT_FALSE(online().GAuthented) << "the press comes before the retry";

    online().SaveToCloudStart();
    EXPECT_TRUE(popupOpen("SprCloudSaveLoading"));
    ASSERT_TRUE(runUntil([&] { return !online().Cloudflag(); }));
    EXPECT_FALSE(popupOpen("SprCloudSaveMsg"));
    ASSERT_TRUE(online().GAuthented);
    EXPECT_GE(slotsOf(harness, online().client->localUserId()), 2);
}

// A display name set on the account screen: the server normalises it, and the header and the
// boards show it at once; a name the server refuses says why and changes nothing.
TEST_F(OnlineState, ADisplayNameSetOnTheAccountScreenShowsInTheHeaderAndOnTheBoards) {
    servertest::ServerHarness harness;
    useServerAt(harness.server().port());
    installation("a", "Ann");
    std::optional<bool> posted;
    online().client->reportScore(42, online().LeaderboardIdS, [&](bool ok) { posted = ok; });
    ASSERT_TRUE(runUntil([&] { return posted.has_value(); }));
    openAccountScreen();
    AccountPanel& panel = *AccountPanel::instance;
    ASSERT_TRUE(panel.FieldDisplayName->object().activeInHierarchy());
    struct Case {
        const char* what;
        std::string typed;
        std::string message;
        std::string shown;
    };
    const Case cases[] = {
        {"white space is tidied", "  Ann   Lee ", "The name is changed.", "Ann Lee"},
        {"only spaces is refused", "   ", "That name cannot be used: 1 to 64 characters, not only spaces.", "Ann Lee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.FieldDisplayName->setText(c.typed);
        click("AccountRename");
        ASSERT_TRUE(runUntil([&] { return !panel.busy(); }));
        EXPECT_EQ(panel.LblMessage->text, c.message);
        EXPECT_EQ(header(), c.shown);
        std::optional<std::vector<services::LeaderboardEntry>> top;
        online().client->loadScores(online().LeaderboardIdS, [&](const auto& entries) { top = entries; });
        ASSERT_TRUE(runUntil([&] { return top.has_value(); }));
        ASSERT_EQ(top->size(), 1u);
        EXPECT_EQ(top->front().userName, c.shown);
    }
    panel.FieldDisplayName->setText("Ann Lee");
    keepScreenshot("account-screen");
}

// Sign-out sticks: neither a Save press nor the next start signs in to the device's account.
TEST_F(OnlineState, SignOutSticksThroughASavePressAndTheNextStart) {
    servertest::ServerHarness harness;
    useServerAt(harness.server().port());
    installation("a", "Ann");
    openAccountScreen();
    click("AccountSignOut");
    click("AccountClose");
    online().SaveToCloudStart();
    run(3);
    EXPECT_FALSE(online().GAuthented);
    EXPECT_TRUE(popupOpen("SprCloudSaveMsg"));
    EXPECT_EQ(scene->find("SprCloudSaveMsg")->find("Message")->getComponent<engine::Label>()->text,
              "You are signed out. Sign in on the account screen first.");

    installation("a", "Ann", false);
    run(5);
    EXPECT_FALSE(online().GAuthented);
    EXPECT_EQ(header(), "Guest");
    EXPECT_TRUE(state()["signedOutByPlayer"].get<bool>());
}

// Installations behind one address each have a sign-in bucket of their own, so a second one is
// not turned away by the first one's sign-ins; turned away by the address's own bucket (all
// installations behind it together), it waits for the Retry-After and signs in by itself.
TEST_F(OnlineState, ASecondInstallationBehindTheSameAddressSignsInAndOneTurnedAwayWaitsForRetryAfter) {
    struct Case {
        const char* what;
        std::function<void(server::ServerConfig&)> limits;
        bool turnedAway;  // the first sign-in of the second installation gets 429
    };
    const Case cases[] = {{"the shipped limits", [](server::ServerConfig&) {}, false},
                          {"a bucket of one for each installation",
                           [](server::ServerConfig& config) {
                               config.signInRatePerSecond = 0.2;
                               config.signInBurst = 1;
                           },
                           false},
                          {"a bucket of one for the address, refilled in 5 s",
                           [](server::ServerConfig& config) {
                               config.deviceSignInAddressRatePerSecond = 0.2;
                               config.deviceSignInAddressBurst = 1;
                           },
                           true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        servertest::ServerHarness harness(c.limits);
        useServerAt(harness.server().port());
        installation(std::string(c.what) + "-a", "Ann");
        const std::string ann = online().client->localUserId();
        installation(std::string(c.what) + "-b", "Ben", false);
        if (c.turnedAway) {
            ASSERT_TRUE(runUntil([&] { return ClsData::G_UserID == "Not UserID"; }));
            EXPECT_EQ(online().client->lastSignInFailure().problem, services::SignInProblem::TooManyTries);
            EXPECT_EQ(online().SignInProblemText(), "Too many tries. Wait a moment.");
            EXPECT_GE(online().SignInRetryDelay(), 2.0) << "not before the server's Retry-After";
        }
        bool refused = c.turnedAway;
        ASSERT_TRUE(runUntil([&] {
            refused = refused || ClsData::G_UserID == "Not UserID";
            return online().GAuthented;
        }));
        EXPECT_EQ(refused, c.turnedAway);
        EXPECT_NE(online().client->localUserId(), ann);
        EXPECT_EQ(header(), "Ben");
    }
}

// The leaderboard press answers at once and, with the server down or not answering, says so
// within the request deadline.
TEST_F(OnlineState, TheLeaderboardPressAlwaysAnswers) {
    struct Case {
        const char* what;
        bool listening;                     // a server that takes the connection and never answers (paused)
        std::vector<std::string> failures;  // paused: the screen's own deadline or the request's, whichever is first
    };
    const std::string unreachable = "The server cannot be reached. Check the connection.";
    const Case cases[] = {
        {"down", false, {unreachable}},
        {"paused", true, {unreachable, "The server does not answer. Try again later."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackPort port;
        useServerAt(port.port(), 400);
        if (c.listening)
            port.listenSilently();
        else
            port.release();
        installation(c.what, "Zoe", false);
        std::string error;
        ASSERT_TRUE(scene->clickObject("LoadLeaderBoard", &error)) << error;  // read before the next frame
        auto* boards = dynamic_cast<services::LeaderboardPanel*>(online().LeaderboardScreen);
        ASSERT_NE(boards, nullptr);
        EXPECT_TRUE(boards->isShowing());
        EXPECT_EQ(boards->boardsStatus(), "Loading...");
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(runUntil([&] { return boards->boardsStatus() != "Loading..."; }, std::chrono::seconds(10)));
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(5));
        EXPECT_NE(std::find(c.failures.begin(), c.failures.end(), boards->boardsStatus()), c.failures.end())
            << boards->boardsStatus();
        EXPECT_TRUE(boards->isShowing());
    }
}

// A board of 16 players: its page fills every line, and the last one stands clear of the "All
// boards" button (drawn offscreen: the line's pixels are the same with the button shown or hidden,
// and differ from the line left empty). LUMEN_SCREENSHOT_DIR keeps the frame as board-page.png.
TEST_F(OnlineState, TheBoardPageOfSixteenPlayersShowsItsLastLineClearOfTheButtons) {
    servertest::ServerHarness harness;
    useServerAt(harness.server().port());
    installation("a", "Ann");
    const std::string board = online().LeaderboardIdS;
    const char* names[] = {"Bea", "Cid", "Dot", "Eli", "Fay", "Gus", "Hal", "Ivy",
                           "Jon", "Kim", "Lou", "Max", "Ned", "Oda", "Pia"};
    int score = 3000;
    for (const char* name : names) {
        const nlohmann::json player = harness.newPlayer(name);
        ASSERT_EQ(harness.call("POST", "/v1/boards/" + board + "/scores", {{"score", score}}, player["token"]).status,
                  200);
        score -= 100;  // 3,000 down to 1,600: Ann's 2,150 comes tenth of 16
    }
    std::optional<bool> posted;
    online().client->reportScore(2150, board, [&](bool ok) { posted = ok; });
    ASSERT_TRUE(runUntil([&] { return posted.has_value(); }));
    ASSERT_TRUE(*posted);

    click("LoadLeaderBoard");
    auto* boards = dynamic_cast<services::LeaderboardPanel*>(online().LeaderboardScreen);
    ASSERT_NE(boards, nullptr);
    ASSERT_TRUE(runUntil([&] { return boards->boardsStatus().empty(); }));
    click("LeaderboardRow0");
    constexpr int last = services::LeaderboardPanel::kPageLines - 1;
    ASSERT_TRUE(runUntil([&] { return !boards->LineName[last]->text.empty(); }));
    EXPECT_EQ(boards->PageStatus->text, "16 players");
    EXPECT_EQ(boards->LineName[5]->text, "...");
    EXPECT_EQ(boards->LineName[last - 2]->text, "Ann");
    EXPECT_EQ(boards->LineRank[last]->text, "#12");

    engine::sdl::OffscreenRenderer frame;
    const auto lineArea = [&](engine::sdl::OffscreenRenderer& r) {
        step();
        r.draw(*scene);
        std::vector<engine::sdl::Pixel> pixels;
        // The line's place on the canvas: its offsets from the canvas down (nothing between is scaled).
        engine::Vec2 at{0, 0};
        for (const engine::SceneObject* o = &boards->LineName[last]->object(); o != nullptr && o != &scene->canvas();
             o = o->parent())
            at = {at.x + o->localPosition().x, at.y + o->localPosition().y};
        const engine::Vec2 size{560, services::LeaderboardPanel::kLineHeight};
        for (float y = at.y - size.y / 2; y < at.y + size.y / 2; y += 1)
            for (float x = -size.x / 2; x < size.x / 2; x += 1) pixels.push_back(r.pixelAtCanvas({x, y}));
        return pixels;
    };
    const auto same = [](const std::vector<engine::sdl::Pixel>& a, const std::vector<engine::sdl::Pixel>& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
        return true;
    };
    const auto shown = lineArea(frame);
    keepScreenshot("board-page");
    engine::SceneObject& back = *scene->find("LeaderboardBack");
    back.setActive(false);
    const auto withoutButton = lineArea(frame);
    back.setActive(true);
    EXPECT_TRUE(same(shown, withoutButton)) << "the button covers the last line";
    const std::string kept = boards->LineName[last]->text;
    for (engine::Label* label : {boards->LineRank[last], boards->LineName[last], boards->LineScore[last]})
        label->text = "";
    const auto empty = lineArea(frame);
    EXPECT_FALSE(same(shown, empty)) << "the last line draws nothing";
    boards->LineName[last]->text = kept;
}

}  // namespace
