// Music, effects and the option controls through the whole scene.
#include "app/SoundMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "game/SettingsFile.h"
#include "engine/AtomicFile.h"
#include "engine/Audio.h"
#include "game/ClsData.h"
#include "persist/AesEncryptor.h"

namespace {

class Sound : public apptest::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        launch();
        toMenu();
        recorder().clear();
    }
    engine::RecordingAudioBackend& recorder() { return static_cast<engine::RecordingAudioBackend&>(scene->audio()); }
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& e : recorder().events()) out.push_back(e.source + " " + e.kind + " " + e.clip);
        return out;
    }
    std::string settingsLine() const {
        return AesEncryptor::DecryptString(engine::splitLines(engine::readWholeFile(game::settingsfile::path())).back(),
                                           ClsData::G_EncryptFlag);
    }
};

TEST_F(Sound, MusicSwitchStopsAndRestartsTheMusicAndWritesTheFile) {
    click("toggleBGM");
    EXPECT_EQ(events(), (std::vector<std::string>{"SoundMusic stop Music"}));
    EXPECT_EQ(settingsLine()[0], '0');
    click("toggleBGM");
    EXPECT_EQ(events().back(), "SoundMusic play Music");
    EXPECT_EQ(settingsLine()[0], '1');
}

TEST_F(Sound, EffectsSwitchSilencesTheNextEffectsButNotTheMusic) {
    SoundMgr::instance->PlayZorbel();
    SoundMgr::instance->PlayZorbel();
    EXPECT_EQ(events(), (std::vector<std::string>{"SoundEffects oneshot Zorbel", "SoundEffects oneshot Zorbel"}))
        << "two pops overlap on one source";
    recorder().clear();
    click("toggleEffect");
    EXPECT_FALSE(ClsData::G_SoundEffectFlag);
    SoundMgr::instance->PlayZorbel();
    SoundMgr::instance->PlayNewScore();
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(state()["musicPlaying"].get<bool>());
    EXPECT_EQ(text("SprSound"), "Button_Common_BGM_NO") << "the header button shows the same switch";
}

TEST_F(Sound, HandlerWhoseControlMatchesTheFlagWritesNothing) {
    SoundMgr::instance->BGMToggle(false);
    SoundMgr::instance->SoundEffToggle(true);
    SoundMgr::instance->TestModeToggle(true);
    SoundMgr::instance->NoADToggle(false);
    SoundMgr::instance->LangSelect(3);
    EXPECT_FALSE(engine::fileExists(game::settingsfile::path()));
    EXPECT_TRUE(events().empty());
}

TEST_F(Sound, LanguageChoiceWritesItsDigit) {
    click("dropLang");  // opens the list
    click("LangOption2");
    EXPECT_EQ(ClsData::G_LangSelect, 2);
    EXPECT_EQ(settingsLine(), "1120004");
    click("toggleNoAD");
    click("toggleTest");
    EXPECT_EQ(settingsLine(), "1121104");
}

}  // namespace
