#pragma once
// The game's services over a real lumen-server (its PostgreSQL and Redis started by the server's
// own test fixture), with installations of the game on data folders of their own.
#include <gtest/gtest.h>

#include <map>

#include "ServerHarness.h"
#include "ServicesFixture.h"
#include "persist/EndlessFile.h"
#include "services/ServerGameServices.h"
#include "services/ServiceFaults.h"

namespace onlinetest {

using namespace servicestest;
using services::ServerGameServices;
using services::ServiceFaults;

class OnlineGame : public ServicesScene {
protected:
    OnlineGame() = default;
    // A server configured by the test (the boards it holds, say) before it starts.
    explicit OnlineGame(const servertest::ServerHarness::Configure& configureServer) : harness_(configureServer) {}

    void configure(persist::BuildConfig& config) override {
        config.servicesBackend = "server";
        config.serverUrl = url();
        config.playerName = "Ann";
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(harness_.server().port()); }

    ServerGameServices& server() { return *dynamic_cast<ServerGameServices*>(online_->client.get()); }

    // Another installation (data folder) of the game on this machine, started and signed in.
    void installation(const std::string& folder, const std::string& playerName, bool signIn = true) {
        scene_.reset();
        ClsData::reset();
        ServiceFaults::reset();
        resetStageTables();
        persist::BuildConfig config = persist::BuildConfig::current();
        config.playerName = playerName;
        persist::BuildConfig::setCurrent(config);
        engine::PlatformInfo info;
        info.persistentDataPath = (home_ / folder).string();
        info.dataPath = (home_ / "install").string();
        info.version = "1.0.0";
        scene_ = std::make_unique<engine::Scene>(info);
        ClsData::G_RootPAthpersistentDataPath = info.persistentDataPath + "/Data";
        fs::create_directories(ClsData::G_RootPAthpersistentDataPath);
        build();
        if (signIn) {
            startSignedIn();
        } else {
            scene_->begin();
        }
    }

    // Posts the S-set stars through the game's own offer, and waits for the cache to follow.
    void postStarsS(int stars) {
        ClsData::G_TotStarS = 14400;
        ClsData::G_CurrStarS = stars;
        online_->ReportScoreBScore();
        ASSERT_TRUE(runUntil([&] { return ClsData::G_LB_BScore == stars; }));
    }

    std::vector<services::LeaderboardEntry> boardS() {
        std::optional<std::vector<services::LeaderboardEntry>> page;
        online_->client->loadScores(online_->LeaderboardIdS, [&](const auto& entries) { page = entries; });
        EXPECT_TRUE(runUntil([&] { return page.has_value(); }));
        return page.value_or(std::vector<services::LeaderboardEntry>{});
    }

    std::string accountCall(void (ServerGameServices::*call)(const std::string&, const std::string&,
                                                             ServerGameServices::AccountDone),
                            const std::string& name, const std::string& password) {
        std::optional<std::string> error;
        (server().*call)(name, password, [&](const std::string& e) { error = e; });
        EXPECT_TRUE(runUntil([&] { return error.has_value(); }));
        return error.value_or("(no answer)");
    }

    // The revision the server holds of the first save slot (0: never written), -1 with no answer.
    long long serverRevisionOfFirstSlot() {
        std::optional<services::SavedGameMetadata> opened;
        online_->client->openWithAutomaticConflictResolution(
            "upl8wse9ds3sfsd2.icfg", services::DataSource::ReadNetworkOnly,
            services::ConflictResolutionStrategy::UseLongestPlaytime,
            [&](services::SavedGameRequestStatus, const services::SavedGameMetadata& game) { opened = game; });
        EXPECT_TRUE(runUntil([&] { return opened.has_value(); }));
        return opened ? static_cast<long long>(opened->revision) : -1;
    }

    void writeProgress() {
        engine::writeFileAtomically(
            dataFile(persist::endlessfile::kFileName),
            AesEncryptor::Encrypt(persist::endlessfile::formatBest(12345), ClsData::G_EncryptFlag) + "\n");
        ClsData::G_SoundBgmFlag = false;
        ClsData::G_NOAdMode = true;
        SoundMgr::instance->FileSettingSave();
    }

    // Every file of the data folder with its bytes.
    std::map<std::string, std::string> dataFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(home_ / "a"))
            if (entry.is_regular_file()) files[entry.path().string()] = engine::readWholeFile(entry.path().string());
        return files;
    }

    mutable servertest::ServerHarness harness_;
};

}  // namespace onlinetest
