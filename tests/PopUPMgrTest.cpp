// The end-of-play judgement of each mode, the pop-up family's flags and the advert cadence.
#include "app/PopUPMgr.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/SoundMgr.h"
#include "engine/Audio.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"
#include "persist/BeadListData.h"
#include "stages/StageSet.h"

namespace {

class EndOfPlay : public testing::Test {
protected:
    void SetUp() override {
        ClsData::reset();
        dataDir_ = std::filesystem::temp_directory_path() / ("lumen-popups-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataDir_);
        ClsData::G_RootPAthpersistentDataPath = dataDir_.string();
        engine::setConsoleSink([this](const std::string& line) { console.push_back(line); });
        savedS_ = BeadListData::G_StageListS[3];
        savedB_ = BeadListData::G_StageListB[3];
        scene = std::make_unique<engine::Scene>(engine::PlatformInfo{});
        engine::SceneObject& canvas = scene->canvas();
        auto* soundObject = &canvas.createChild("SoundMgr");
        auto* sound = soundObject->addComponent<SoundMgr>();
        sound->efxSource = soundObject->createChild("SoundEffects").addComponent<engine::AudioSource>();
        popups = canvas.createChild("PopUPMgr").addComponent<PopUPMgr>();
        auto popup = [&](const char* name) {
            engine::SceneObject& o = canvas.createChild(name);
            o.addComponent<engine::Sprite>();
            o.setActive(false);
            return &o;
        };
        popups->SprPlayEnd = popup("SprPlayEnd");
        popups->SprPlayEndNext = &popups->SprPlayEnd->createChild("Next");
        popups->SprPlayEndList = &popups->SprPlayEnd->createChild("List");
        popups->SprPlayEndRestart = &popups->SprPlayEnd->createChild("Restart");
        popups->SprPlayEndMessage = popups->SprPlayEnd->createChild("Message").addComponent<engine::Label>();
        popups->PanSkinSelect = popup("PanSkinSelect");
        popups->SprDataSave = popup("SprDataSave");
        popups->EffectParent = &canvas.createChild("EffectParent");
        popups->EffectTemplate = [](engine::SceneObject& o) { o.addComponent<engine::Sprite>("Celebration"); };
        scene->begin();
    }
    void TearDown() override {
        scene.reset();
        BeadListData::G_StageListS[3] = savedS_;
        BeadListData::G_StageListB[3] = savedB_;
        engine::setConsoleSink(nullptr);
        ClsData::reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
    int newScoreSounds() const {
        int n = 0;
        for (const auto& e : static_cast<engine::RecordingAudioBackend&>(scene->audio()).events())
            if (e.clip == "NewScore") ++n;
        return n;
    }
    float x(engine::SceneObject* button) const { return button->localPosition().x; }

    std::unique_ptr<engine::Scene> scene;
    PopUPMgr* popups = nullptr;
    std::vector<std::string> console;

private:
    std::filesystem::path dataDir_;
    BeadListData1 savedS_, savedB_;
};

struct StageCase {
    const char* name;
    int mode, savekind, before, score, beads;
    const char* message;
    bool next, sound, celebration;
    float restartX, listX;
};

class EndOfPlayStage : public EndOfPlay, public testing::WithParamInterface<StageCase> {};

TEST_P(EndOfPlayStage, MessageButtonsAndSound) {
    const StageCase& c = GetParam();
    BeadListData1& record = *BeadListData::record(stages::tableOfMode(c.mode), 3);
    record.savekind = c.savekind;
    record.savevalue = 500;
    ClsData::G_GameMode = c.mode;
    ClsData::G_CurrStage = 3;
    ClsData::G_StageSore = c.before;
    ClsData::G_CurrScore = c.score;
    ClsData::G_CurrBeadClearCount = c.beads;
    popups->SetSprPlayEnd(true);
    EXPECT_TRUE(popups->SprPlayEnd->activeSelf());
    EXPECT_TRUE(ClsData::G_PopUpFlag1);
    EXPECT_EQ(popups->SprPlayEndMessage->text, c.message);
    EXPECT_EQ(popups->SprPlayEndNext->activeSelf(), c.next);
    EXPECT_TRUE(popups->SprPlayEndList->activeSelf());
    EXPECT_EQ(x(popups->SprPlayEndRestart), c.restartX);
    EXPECT_EQ(x(popups->SprPlayEndList), c.listX);
    EXPECT_EQ(popups->SprPlayEndRestart->localPosition().y, -15);
    EXPECT_EQ(newScoreSounds(), c.sound ? 1 : 0);
    EXPECT_EQ(popups->isRoutineRunning("IEShowEffect"), c.celebration);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndOfPlayStage,
    testing::Values(StageCase{"Failed", 1, 1, 0, 480, 0, "Stage Failed", false, false, false, -80, 80},
                    StageCase{"Completed", 1, 1, 0, 500, 0, "Stage Completed", true, true, true, -125, 0},
                    StageCase{"AgainSame", 1, 1, 500, 500, 0, "Select the Following", true, false, false, -125, 0},
                    StageCase{"AgainBetter", 1, 1, 500, 650, 0, "Stage New Score", true, true, false, -125, 0},
                    StageCase{"AgainWorse", 1, 1, 500, 100, 0, "Select the Following", true, false, false, -125, 0},
                    StageCase{"ByBeadsFailed", 2, 2, 0, 9999, 499, "Stage Failed", false, false, false, -80, 80},
                    StageCase{"ByBeadsCompleted", 2, 2, 0, 0, 500, "Stage Completed", true, true, true, -125, 0},
                    StageCase{"ScoreKindInSetB", 2, 1, 0, 500, 0, "Stage Completed", true, true, true, -125, 0}),
    [](const testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

TEST_F(EndOfPlay, EndlessOffersOnlyRestartAndRaisesTheBest) {
    ClsData::G_GameMode = gamemode::kEndless;
    ClsData::G_EndlessHCurrScore = 1000;
    ClsData::G_EndlessCurrScore = 900;
    popups->SetSprPlayEnd(true);
    EXPECT_EQ(popups->SprPlayEndMessage->text, "EndLess Mode End");
    EXPECT_FALSE(popups->SprPlayEndNext->activeSelf());
    EXPECT_FALSE(popups->SprPlayEndList->activeSelf());
    EXPECT_EQ(x(popups->SprPlayEndRestart), 0);
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 1000);
    EXPECT_EQ(newScoreSounds(), 0);
    ClsData::G_EndlessCurrScore = 1200;
    popups->SetSprPlayEnd(true);
    EXPECT_EQ(popups->SprPlayEndMessage->text, "EndLess Mode New Score");
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 1200);
    EXPECT_EQ(newScoreSounds(), 1);
}

TEST_F(EndOfPlay, MissingStageRecordIsLoggedBeforeTheCardShows) {
    ClsData::G_GameMode = gamemode::kStageS;
    ClsData::G_CurrStage = -1;
    popups->SetSprPlayEnd(true);
    EXPECT_FALSE(ClsData::G_PopUpFlag1);
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back().rfind("PopUPMgr::SetSprPlayEnd=", 0), 0u) << console.back();
}

TEST_F(EndOfPlay, HidingTheCardClearsItsFlag) {
    ClsData::G_GameMode = gamemode::kEndless;
    popups->SetSprPlayEnd(true);
    popups->SetSprPlayEnd(false);
    EXPECT_FALSE(popups->SprPlayEnd->activeSelf());
    EXPECT_FALSE(ClsData::G_PopUpFlag1);
}

TEST_F(EndOfPlay, SkinChoiceAndTheSaveQuestionToggleWithTheirFlag) {
    popups->SetSkinSelect();
    EXPECT_TRUE(popups->PanSkinSelect->activeSelf());
    EXPECT_TRUE(ClsData::G_PopUpFlag1);
    popups->SetSkinSelect();
    EXPECT_FALSE(popups->PanSkinSelect->activeSelf());
    EXPECT_FALSE(ClsData::G_PopUpFlag1);
    popups->SetDataSaveSelect();
    EXPECT_TRUE(popups->SprDataSave->activeSelf());
    EXPECT_TRUE(ClsData::G_PopUpFlag1);
    popups->SetDataSaveSelectFalse();
    EXPECT_FALSE(popups->SprDataSave->activeSelf());
    EXPECT_FALSE(ClsData::G_PopUpFlag1);
}

TEST_F(EndOfPlay, MissingPopupIsLoggedUnderItsOperation) {
    popups->SetVersionUP01Select(true);
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "PopUPMgr::SetVersionUP01Select=SprVersionUP1 is not set");
    EXPECT_FALSE(ClsData::G_PopUpFlag1);
}

TEST_F(EndOfPlay, ListReturnChangesNothingInTheEndlessGame) {
    ClsData::G_GameMode = gamemode::kEndless;
    ClsData::G_CurrStage = 5;
    ClsData::G_MenuLevel = menulevel::kPlayEndless;
    popups->SprPlayEnd->setActive(true);
    popups->GoToListClick();
    EXPECT_EQ(ClsData::G_CurrStage, 5);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kPlayEndless);
    EXPECT_TRUE(popups->SprPlayEnd->activeSelf());
}

struct AdvertStart {
    float waitTime;
    int countAfter;
    bool shown;
};

TEST_F(EndOfPlay, AdvertIsDueFromTheFourthStartOnceSevenMinutesHavePassed) {
    const AdvertStart starts[] = {{0, 1, false},   {100, 2, false}, {200, 3, false},
                                  {419, 4, false}, {421, 0, true},  {10, 1, false}};
    for (const AdvertStart& s : starts) {
        ClsData::G_AD01WaitTime = s.waitTime;
        popups->ADCheck();
        EXPECT_EQ(ClsData::G_ADStageCnt, s.countAfter) << s.waitTime;
        EXPECT_EQ(ClsData::G_AD01WaitTime, s.shown ? 0 : s.waitTime) << s.waitTime;
    }
}

TEST_F(EndOfPlay, AdvertCadenceRules) {
    EXPECT_FALSE(PopUPMgr::advertDue(7, 3, 10000)) << "three starts are never enough";
    EXPECT_TRUE(PopUPMgr::advertDue(7, 4, 420));
    EXPECT_FALSE(PopUPMgr::advertDue(7, 4, 419.9f));
    EXPECT_TRUE(PopUPMgr::advertDue(7, 8, 600));
    EXPECT_TRUE(PopUPMgr::advertDue(20, 5, 1200)) << "the second rule with another reference";
    EXPECT_FALSE(PopUPMgr::advertDue(20, 5, 1199));
}

TEST_F(EndOfPlay, NoAdvertsOrAutomaticPlayLeaveTheCountersAlone) {
    ClsData::G_AD01WaitTime = 5000;
    ClsData::G_ADStageCnt = 6;
    ClsData::G_NOAdMode = true;
    popups->ADCheck();
    EXPECT_EQ(ClsData::G_ADStageCnt, 6);
    ClsData::G_NOAdMode = false;
    ClsData::G_Autoflag = true;
    popups->ADCheck();
    EXPECT_EQ(ClsData::G_ADStageCnt, 6);
    EXPECT_EQ(ClsData::G_AD01WaitTime, 5000);
}

}  // namespace
