#pragma once
// A small scene for the online services: the error log, the pop-ups the services open, the
// settings writer, the stage manager (not started: the tables are filled by the tests) and the
// online component, over a fresh data folder and account database per test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <string>

#include "app/LayerHooks.h"
#include "app/PopUPMgr.h"
#include "app/SoundMgr.h"
#include "engine/AtomicFile.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"
#include "services/GameGoogleManager.h"
#include "services/LocalGameServices.h"
#include "services/ServiceFaults.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"

namespace servicestest {

namespace fs = std::filesystem;

inline fs::path freshFolder(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / ("lumen-" + stem + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Every stage back to its state after start-up: only the first of each set open.
inline void resetStageTables() {
    for (std::size_t i = 0; i < BeadListData::G_StageListS.size(); ++i)
        BeadListData::G_StageListS[i] = BeadListData1(0, 0, i == 0, 0);
    for (std::size_t i = 0; i < BeadListData::G_StageListB.size(); ++i)
        BeadListData::G_StageListB[i] = BeadListData1(0, 0, i == 0, 0);
}

// A board and the thresholds 100 / 200 / 300 on every stage of both sets.
inline void giveThresholds() {
    const auto give = [](BeadListData1& r) {
        r.savevalue = 100, r.savevalue2 = 200, r.savevalue3 = 300;
        r.beaddata = std::string(100, '0');
    };
    for (BeadListData1& r : BeadListData::G_StageListS) give(r);
    for (BeadListData1& r : BeadListData::G_StageListB) give(r);
}

inline persist::BuildConfig shippedConfig() {
    return persist::BuildConfig::load(std::string(LUMEN_SOURCE_DIR) + "/assets/lumen.toml");
}

// Process-wide state every services test starts from and leaves behind.
class ServicesGlobals : public testing::Test {
protected:
    void SetUp() override {
        ClsData::reset();
        services::ServiceFaults::reset();
        resetStageTables();
        persist::BuildConfig config = shippedConfig();
        config.playerName = "Tester";
        configure(config);
        persist::BuildConfig::setCurrent(config);
        AesEncryptor::resetForTests();
        app::installLayerHooks();  // the pop-ups and screens the services call are the app's
    }
    void TearDown() override {
        ClsData::reset();
        services::ServiceFaults::reset();
        resetStageTables();
        AesEncryptor::resetForTests();
    }
    // Tests adjust the configuration before the scene is built.
    virtual void configure(persist::BuildConfig& config) { (void)config; }
};

class ServicesScene : public ServicesGlobals {
protected:
    void SetUp() override {
        ServicesGlobals::SetUp();
        home_ = freshFolder("services");
        fs::create_directories(home_ / "install" / "assets");
        writeDatabase(R"({ "ZQVersion": "1.0.0" })");
        engine::PlatformInfo info;
        info.persistentDataPath = (home_ / "user").string();
        info.dataPath = (home_ / "install").string();
        info.version = "1.0.0";
        adjustPlatform(info);
        scene_ = std::make_unique<engine::Scene>(info);
        ClsData::G_RootPAthpersistentDataPath = info.persistentDataPath + "/Data";
        fs::create_directories(ClsData::G_RootPAthpersistentDataPath);
        build();
    }
    void TearDown() override {
        scene_.reset();
        std::error_code ec;
        fs::remove_all(home_, ec);
        ServicesGlobals::TearDown();
    }
    virtual void adjustPlatform(engine::PlatformInfo& info) { (void)info; }

    void build() {
        engine::SceneObject& managers = scene_->canvas().createChild("Managers");
        managers.createChild("LogMgr").addComponent<LogMgr>();
        popups_ = managers.createChild("PopUPMgr").addComponent<PopUPMgr>();
        for (const char* name :
             {"SprCloudSaveLoading", "SprCloudSaveMsg", "SprCloudLoadLoading", "SprCloudLoadMsg", "SprVersionUP1",
              "SprVersionUP2", "SprProgressOwner", "SprDataLoad", "SprCopyChooser"}) {
            engine::SceneObject& popup = scene_->canvas().createChild(name);
            popup.setActive(false);
            // The texts a message pop-up shows, as the scene builder gives them.
            for (const char* part : {"Title", "Message"}) popup.createChild(part).addComponent<engine::Label>();
            popupObject(name) = &popup;
        }
        managers.createChild("SoundMgr").addComponent<SoundMgr>();
        // Registered but never started: the tests fill the stage tables themselves.
        engine::SceneObject& stages = managers.createChild("BeadListMgr");
        stages.setActive(false);
        stages.addComponent<BeadListMgr>();
        online_ = managers.createChild("GameGoogleManager").addComponent<GameGoogleManager>();
    }

    engine::SceneObject*& popupObject(const std::string& name) {
        if (name == "SprCloudSaveLoading") return popups_->SprCloudSaveLoading;
        if (name == "SprCloudSaveMsg") return popups_->SprCloudSaveMsg;
        if (name == "SprCloudLoadLoading") return popups_->SprCloudLoadLoading;
        if (name == "SprCloudLoadMsg") return popups_->SprCloudLoadMsg;
        if (name == "SprVersionUP1") return popups_->SprVersionUP1;
        if (name == "SprProgressOwner") return popups_->SprProgressOwner;
        if (name == "SprDataLoad") return popups_->SprDataLoad;
        if (name == "SprCopyChooser") return popups_->SprCopyChooser;
        return popups_->SprVersionUP2;
    }
    bool shown(const std::string& popup) { return popupObject(popup)->activeSelf(); }
    // A text of a pop-up (its source text, before translation).
    std::string popupLabel(const std::string& popup, const std::string& part) {
        engine::SceneObject* object = popupObject(popup)->find(part);
        auto* label = object != nullptr ? object->getComponent<engine::Label>() : nullptr;
        return label != nullptr ? label->text : std::string("(no label)");
    }

    void writeDatabase(const std::string& json) {
        engine::writeFileAtomically((home_ / "install" / "assets" / "realtime.json").string(), json);
    }

    // Starts the scene and waits for the start-up sign-in and version reply.
    void startSignedIn() {
        scene_->begin();
        runUntil([this] { return online_->GAuthented; });
        ASSERT_TRUE(online_->GAuthented);
    }
    void step(int frames = 1) {
        for (int k = 0; k < frames; ++k) scene_->step(1.0 / 60);
    }
    // Steps frames until pred holds; true when it did. Replies from worker threads (the database
    // read) arrive in real time, so past maxFrames the wait goes on, a millisecond a frame, until
    // 20 s of wall time have passed: a loaded machine must not fail the test.
    bool runUntil(const std::function<bool()>& pred, int maxFrames = 600) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int k = 0;; ++k) {
            if (pred()) return true;
            if (k >= maxFrames) {
                if (std::chrono::steady_clock::now() >= deadline) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            step();
        }
    }
    // Runs the cloud flow in progress to its end.
    void finishFlow() {
        ASSERT_TRUE(runUntil([this] { return !online_->Cloudflag(); }));
    }

    services::LocalGameServices& account() {
        return *dynamic_cast<services::LocalGameServices*>(online_->client.get());
    }
    std::string dataFile(const std::string& name) const { return ClsData::G_RootPAthpersistentDataPath + name; }
    // The plain line of a one-line local file.
    std::string plainLineOf(const std::string& name) const {
        const auto lines = engine::splitLines(engine::readWholeFile(dataFile(name)));
        return lines.empty() ? std::string() : AesEncryptor::DecryptString(lines.back(), ClsData::G_EncryptFlag);
    }

    fs::path home_;
    std::unique_ptr<engine::Scene> scene_;
    PopUPMgr* popups_ = nullptr;
    GameGoogleManager* online_ = nullptr;
};

}  // namespace servicestest
