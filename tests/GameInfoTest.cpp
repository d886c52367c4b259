// The play clock and the duration text.
#include "app/GameInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "ParamNames.h"
#include "game/ClsData.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct DurationCase {
    double seconds;
    const char* text;
};

void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.seconds << " s reads \"" << c.text << '"'; }

class DurationText : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationText, Reads) { EXPECT_EQ(GameInfo::Timedisplay(GetParam().seconds), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Cases, DurationText,
                         testing::Values(DurationCase{59, "59S"}, DurationCase{125, "2M 5S"},
                                         DurationCase{3725, "1H 2M"}, DurationCase{90000, "1D 1H"}, DurationCase{0, ""},
                                         DurationCase{0.4, "0S"}, DurationCase{60, "1M 0S"},
                                         DurationCase{3599, "59M 59S"}, DurationCase{3600, "1H 0M"},
                                         DurationCase{86399, "23H 59M"}, DurationCase{86400 * 400.0 + 7200, "400D 2H"},
                                         DurationCase{-5, ""},
                                         DurationCase{std::numeric_limits<double>::quiet_NaN(), ""},
                                         DurationCase{std::numeric_limits<double>::infinity(), ""}),
                         [](const testing::TestParamInfo<DurationCase>& info) {
                             return "Seconds" + paramnames::fromNumber(info.param.seconds);
                         });

class PlayClock : public testing::Test {
protected:
    void SetUp() override {
        ClsData::reset();
        scene = std::make_unique<engine::Scene>(engine::PlatformInfo{});
        engine::SceneObject& o = scene->canvas().createChild("GameInfo");
        info = o.addComponent<GameInfo>();
        info->LblScore = o.createChild("LblScore").addComponent<engine::Label>("unchanged");
        scene->begin();
    }
    void TearDown() override {
        scene.reset();
        ClsData::reset();
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) scene->step(kFrame);
    }

    std::unique_ptr<engine::Scene> scene;
    GameInfo* info = nullptr;
};

TEST_F(PlayClock, DoesNotRunBeforeAModeIsChosen) {
    ClsData::G_EndlessCurrScore = 1234;
    ClsData::G_GameMode = gamemode::kEndless;
    run(5);
    EXPECT_EQ(ClsData::G_GameTotPlayTime, 0);
    EXPECT_EQ(info->LblScore->text, "unchanged");
    ClsData::G_GameStartFlag = true;
    run(0.25);
    EXPECT_EQ(info->LblScore->text, "1,234");
    run(3);
    EXPECT_NEAR(ClsData::G_GameTotPlayTime, 3, 1);
    EXPECT_EQ(ClsData::G_AD01WaitTime, ClsData::G_GameTotPlayTime);
    EXPECT_EQ(ClsData::G_GameCurrPlayTime, ClsData::G_GameTotPlayTime);
}

TEST_F(PlayClock, StallIsWorkedOffOneSecondPerStep) {
    // The refresh routine stays idle (no mode chosen): the steps are taken by hand.
    info->CalSaveTime();  // the first step only notes the time
    scene->step(3.0);     // one frame of 3 s
    info->CalSaveTime();
    EXPECT_EQ(ClsData::G_GameTotPlayTime, 1);
    for (float expected : {2.0f, 3.0f, 3.0f}) {
        scene->step(0.2);
        info->CalSaveTime();
        EXPECT_EQ(ClsData::G_GameTotPlayTime, expected);
    }
}

TEST_F(PlayClock, ScoreLabelFollowsTheModeAndTheStage) {
    ClsData::G_CurrScore = 12345;
    ClsData::G_CurrBeadClearCount = 77;
    ClsData::G_EndlessCurrScore = 9876543210;
    struct Case {
        int mode, stage;
        const char* text;
    };
    for (const Case& c : {Case{gamemode::kStageS, 0, "12,345"}, Case{gamemode::kStageB, 4, "77"},
                          Case{gamemode::kEndless, 2, "9,876,543,210"}, Case{gamemode::kEndless, -1, "9,876,543,210"},
                          Case{gamemode::kMenu, 3, ""}, Case{gamemode::kStageS, -1, ""}}) {
        ClsData::G_GameMode = c.mode;
        ClsData::G_CurrStage = c.stage;
        info->LblScore->text = "old";
        info->SetText();
        EXPECT_EQ(info->LblScore->text, c.text) << c.mode << " " << c.stage;
    }
}

}  // namespace
