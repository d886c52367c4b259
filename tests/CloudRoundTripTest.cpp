// The whole game, headless: progress made by playing is saved to the cloud, the local data folder
// is lost, and loading from the cloud brings the progress and options back into the game and
// into rewritten local files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameSceneFixture.h"
#include "game/SettingsFile.h"
#include "app/SoundMgr.h"
#include "engine/Audio.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "persist/EndlessFile.h"
#include "services/GameGoogleManager.h"
#include "persist/BeadListData.h"

namespace {

class CloudRoundTrip : public apptest::GameSceneFixture {
protected:
    // Opens the side menu and answers the cloud question of `which` ("Save" or "Load") with yes,
    // then waits for the flow to end. An offered question is answered as it stands.
    void cloud(const std::string& which, bool offered = false) {
        if (!offered) {
            click("MenuLeftHide");
            run(1.0);
            click("ShowData" + which);
        }
        ASSERT_TRUE(popupOpen("SprData" + which));
        click("DataCloud" + which + "OK");
        GameGoogleManager* online = GameGoogleManager::instance;
        for (int i = 0; i < 600 && online->Cloudflag(); ++i) step();
        ASSERT_FALSE(online->Cloudflag());
        EXPECT_EQ(online->CloudSaveData(), GameGoogleManager::kCloudAllDone);
    }
    std::string plainLine(const std::string& name) {
        const auto lines = engine::splitLines(engine::readWholeFile(dataFolder() + name));
        return lines.empty() ? "" : AesEncryptor::DecryptString(lines.back(), ClsData::G_EncryptFlag);
    }

    struct Progress {
        int scoreS0, scoreS1, beadsB0, starsS, starsB, lockS;
        std::int64_t endlessBest;
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    static Progress progress() {
        return {BeadListData::G_StageListS[0].score,
                BeadListData::G_StageListS[1].score,
                BeadListData::G_StageListB[0].beadclearcount,
                ClsData::G_CurrStarS,
                ClsData::G_CurrStarB,
                ClsData::G_LockStageS,
                ClsData::G_EndlessHCurrScore};
    }
};

TEST_F(CloudRoundTrip, ProgressAndOptionsComeBackAfterTheDataFolderIsLost) {
    launch();
    ASSERT_TRUE(GameGoogleManager::instance != nullptr);
    toMenu();
    ASSERT_TRUE(GameGoogleManager::instance->GAuthented);

    // S stage 1 (12 points, one star), then stage 2 the better way (26 points, two stars).
    startStage(gamemode::kStageS, 0);
    bead(0, 0);
    bead(0, 0);
    click("GoToNextStageClick");
    run(0.3);
    bead(0, 1);
    bead(0, 0);
    ASSERT_EQ(ClsData::G_CurrScore, 26);
    click("SprPlayEndList");
    click("GameMenuClick");
    // B stage 1: one pair of beads.
    startStage(gamemode::kStageB, 0);
    bead(0, 0);
    click("SprPlayEndList");
    click("GameMenuClick");
    // An endless game: its best reaches the endless file during play.
    click("GamePlay3Click");
    run(0.4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pressAnyGroup());
    const std::int64_t endless = ClsData::G_EndlessCurrScore;
    ASSERT_GT(endless, 0);
    click("GameMenuClick");
    // Options: music and effects off, no adverts, language 2, skin 3 (written with the next option).
    click("toggleBGM");
    click("SoundClick");
    ClsData::G_Skin = 3;  // as a skin button sets it
    click("toggleNoAD");
    click("dropLang");  // opens the list
    click("LangOption2");
    ASSERT_EQ(plainLine(game::settingsfile::kFileName), "0020103");

    Progress played = progress();
    EXPECT_EQ(played.scoreS1, 26);
    EXPECT_EQ(played.starsS, 3);
    EXPECT_EQ(played.starsB, 1);
    // The best in memory rises at the next endless start; the endless file holds it already.
    EXPECT_EQ(plainLine(persist::endlessfile::kFileName), persist::endlessfile::formatBest(endless));
    played.endlessBest = endless;

    cloud("Save");
    EXPECT_FALSE(popupOpen("SprCloudSaveMsg"));

    // The device loses its data folder; the game starts as on a first launch.
    scene.reset();
    std::filesystem::remove_all(dataFolder());
    relaunch();
    toMenu();
    EXPECT_EQ(ClsData::G_CurrStarS, 0);
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 0);
    EXPECT_TRUE(ClsData::G_SoundBgmFlag);
    EXPECT_EQ(ClsData::G_LangSelect, 0);
    ClsData::G_Skin = 5;  // a local skin choice, not yet written
    ASSERT_TRUE(SoundMgr::instance->musicSource->isPlaying());

    // A fresh installation on an account with a save is offered the load.
    cloud("Load", true);
    EXPECT_FALSE(popupOpen("SprCloudLoadMsg"));
    EXPECT_EQ(ClsData::G_GameMode, gamemode::kMenu);
    EXPECT_EQ(level(), menulevel::kMenu);
    EXPECT_TRUE(isShown("PanMenu"));
    EXPECT_EQ(progress(), played);
    EXPECT_FALSE(ClsData::G_SoundBgmFlag);
    EXPECT_FALSE(ClsData::G_SoundEffectFlag);
    EXPECT_TRUE(ClsData::G_NOAdMode);
    EXPECT_EQ(ClsData::G_LangSelect, 0);  // language and skin stay local
    EXPECT_EQ(ClsData::G_Skin, 5);
    // What the player sees and hears follows the restored options.
    SoundMgr* sound = SoundMgr::instance;
    ASSERT_TRUE(sound != nullptr);
    EXPECT_FALSE(sound->toggleBGM->isOn());
    EXPECT_FALSE(sound->toggleEffect->isOn());
    EXPECT_TRUE(sound->toggleNoAD->isOn());
    EXPECT_FALSE(sound->musicSource->isPlaying());

    // The local files were rewritten: the endless best, the options and both stage lists.
    EXPECT_EQ(plainLine(persist::endlessfile::kFileName), persist::endlessfile::formatBest(endless));
    EXPECT_EQ(plainLine(game::settingsfile::kFileName), "0000105");
    EXPECT_EQ(engine::splitLines(engine::readWholeFile(BeadListMgr::StageListFilePath(true, 1))).size(), 500u);
    EXPECT_TRUE(engine::fileExists(BeadListMgr::StageListFilePath(false, 1)));

    // And a later launch reads the same progress from them.
    relaunch();
    toMenu();
    EXPECT_EQ(progress(), played);
    EXPECT_FALSE(ClsData::G_SoundBgmFlag);
    EXPECT_TRUE(ClsData::G_NOAdMode);
    EXPECT_EQ(errorLog(), "");
}

}  // namespace
