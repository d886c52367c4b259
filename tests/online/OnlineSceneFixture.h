#pragma once
// The whole game scene over a lumen-server: installations (data folders) of the game started in
// turn, frames stepped until the server's answers land, and the account screen opened as a
// player opens it.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "GameSceneFixture.h"
#include "app/AccountPanel.h"
#include "services/GameGoogleManager.h"

namespace onlinetest {

class OnlineScene : public apptest::GameSceneFixture {
protected:
    // The server back end at http://127.0.0.1:port, each request within timeoutMs.
    void useServerAt(int port, int timeoutMs = 5000) {
        persist::BuildConfig config = persist::BuildConfig::current();
        config.servicesBackend = "server";
        config.serverUrl = "http://127.0.0.1:" + std::to_string(port);
        config.serverTimeoutMs = timeoutMs;
        persist::BuildConfig::setCurrent(config);
    }

    // The game started on its own data folder, as a player named playerName; with signsIn, once
    // it has signed in.
    void installation(const std::string& folder, const std::string& playerName, bool signsIn = true) {
        scene.reset();
        ClsData::reset();
        AesEncryptor::resetForTests();
        persist::BuildConfig config = persist::BuildConfig::current();
        config.playerName = playerName;
        persist::BuildConfig::setCurrent(config);
        engine::PlatformInfo info;
        info.persistentDataPath = (root() / folder).string();
        info.dataPath = (root() / "install").string();
        scene = std::make_unique<engine::Scene>(info);
        app::buildGameScene(*scene);
        scene->begin();
        if (signsIn) {
            ASSERT_TRUE(runUntil([] { return GameGoogleManager::instance->GAuthented; }));
        }
        toMenu();
    }

    // Steps frames until pred holds; the server answers in real time, so this waits up to limit.
    bool runUntil(const std::function<bool()>& pred, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void openAccountScreen() {
        click("MenuLeftHide");
        run(1.5);  // the side menu slides out
        click("BtnAccount");
        ASSERT_TRUE(AccountPanel::instance->isShowing());
    }
};

}  // namespace onlinetest
