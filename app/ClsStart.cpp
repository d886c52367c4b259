#include "app/ClsStart.h"

#include <exception>
#include <filesystem>

#include "app/ObjectMgr.h"
#include "game/SettingsFile.h"
#include "engine/AtomicFile.h"
#include "engine/Scene.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"

void ClsStart::awake() {
    // Nothing is caught here: without its data folder the game keeps the initial options.
    engine::Platform& platform = scene().platform();
    platform.targetFrameRate = 60;
    ClsData::G_RootPAthpersistentDataPath = platform.info.persistentDataPath + "/Data";
    std::filesystem::create_directories(ClsData::G_RootPAthpersistentDataPath);
    ClsData::G_RootPAthdataPath = "jar:file://" + platform.info.dataPath + "!/assets/";
    FileSettingLoad();
}

void ClsStart::start() {
    try {
        const engine::PlatformInfo& info = scene().platform().info;
        // A zero width gives an infinite or undefined ratio, which no band fits.
        const double ratio = static_cast<double>(info.screenHeight) / static_cast<double>(info.screenWidth);
        if (ObjectMgr* panels = ObjectMgr::instance) {
            panels->ScreenSet(ratio);
            panels->SetObjectEnabled(ObjectMgr::kLogo, true);
            panels->SetObjectEnabled(ObjectMgr::kStart, true);
            panels->SetObjectEnabled(ObjectMgr::kMain, true);
            panels->SetObjectEnabled(ObjectMgr::kList, true);
            panels->SetObjectEnabled(ObjectMgr::kPlay, true);
            panels->SetObjectEnabled(ObjectMgr::kStarScore, false);
        }
        invoke("GameLogoClick", logoSeconds, [this] { GameLogoClick(); });
    } catch (const std::exception& e) {
        LogMgr::Error("ClsStart::Start Error=", e.what());
    }
}

void ClsStart::GameLogoClick() {
    try {
        if (ObjectMgr* panels = ObjectMgr::instance) {
            panels->SetObjectEnabled(ObjectMgr::kLogo, false);
            panels->StartShowText();
        }
        ClsData::G_MenuLevel = 100;
    } catch (const std::exception& e) {
        LogMgr::Error("ClsStart::GameLogoClick Error=", e.what());
    }
}

void ClsStart::FileSettingLoad() {
    try {
        const std::string path = settingsfile::path();
        if (engine::fileExists(path)) {
            ClsData::G_FirstGame = false;
            // Every line is deciphered; the last one is the settings text.
            std::string text;
            for (const std::string& line : engine::splitLines(engine::readWholeFile(path)))
                text = AesEncryptor::DecryptString(line);
            settingsfile::applyText(text);
            if (ObjectMgr* panels = ObjectMgr::instance) panels->SetSoundSpr();
        } else {
            ClsData::G_SoundEffectFlag = true;
            ClsData::G_SoundBgmFlag = true;
            ClsData::G_FirstGame = true;
            ClsData::G_LangSelect = languageIndexFor(scene().platform().info.systemLanguage);
        }
    } catch (const std::exception& e) {
        LogMgr::Error("ClsStart::FileSettingLoad=", e.what());
    }
}

int ClsStart::languageIndexFor(engine::SystemLanguage language) {
    switch (language) {
        case engine::SystemLanguage::Korean: return 1;
        case engine::SystemLanguage::Japanese: return 2;
        case engine::SystemLanguage::Chinese: return 3;  // not the simplified or traditional values
        default: return 0;
    }
}
