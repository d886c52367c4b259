// The panel switcher on its own panels: screen-fitting bands, panel kinds, the blinking start text
// and the sound button's image.
#include "app/ObjectMgr.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ParamNames.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct BandCase {
    double ratio;
    bool fits;
    float scale;
    float mainY;
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << "ratio " << c.ratio;
    if (c.fits)
        *os << " fits at scale " << c.scale << ", main panel at y " << c.mainY;
    else
        *os << " fits no band";
}

class ScreenSetBands : public testing::TestWithParam<BandCase> {};

TEST_P(ScreenSetBands, ClosedBelowOpenAbove) {
    const BandCase& c = GetParam();
    ObjectMgr::Fit fit{};
    ASSERT_EQ(ObjectMgr::fitFor(c.ratio, fit), c.fits) << c.ratio;
    if (!c.fits) return;
    EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.ratio;
    EXPECT_EQ(fit.mainPosition, (engine::Vec3{0, c.mainY, 0})) << c.ratio;
}

INSTANTIATE_TEST_SUITE_P(Edges, ScreenSetBands,
                         testing::Values(BandCase{1.6, false, 0, 0}, BandCase{1.8499999, false, 0, 0},
                                         BandCase{1.85, true, 0.95f, 70}, BandCase{1.9499999, true, 0.95f, 70},
                                         BandCase{1.95, true, 0.975f, 80}, BandCase{2.0249999, true, 0.975f, 80},
                                         BandCase{2.025, true, 0.9f, 90}, BandCase{2.1, true, 0.875f, 100},
                                         BandCase{2.2, true, 0.85f, 110}, BandCase{2.2999999, true, 0.85f, 110},
                                         BandCase{2.3, false, 0, 0}, BandCase{3.0, false, 0, 0}),
                         [](const testing::TestParamInfo<BandCase>& info) {
                             return "Ratio" + paramnames::fromNumber(info.param.ratio);
                         });

class PanelSwitcher : public testing::Test {
protected:
    void SetUp() override {
        ClsData::reset();
        // Failures are logged into a folder of the test's own, not at the file-system root.
        dataDir_ = std::filesystem::temp_directory_path() / ("lumen-panels-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataDir_);
        ClsData::G_RootPAthpersistentDataPath = dataDir_.string();
        engine::setConsoleSink([this](const std::string& line) { console.push_back(line); });
        scene = std::make_unique<engine::Scene>(engine::PlatformInfo{});
        engine::SceneObject& canvas = scene->canvas();
        mgr = canvas.createChild("ObjectMgr").addComponent<ObjectMgr>();
        mgr->PanLogo = &canvas.createChild("PanLogo");
        mgr->PanStart = &canvas.createChild("PanStart");
        mgr->PanMain = &canvas.createChild("PanMain");
        mgr->PanList = &canvas.createChild("PanList");
        mgr->PanPlay = &canvas.createChild("PanPlay");
        mgr->PanMenu = &canvas.createChild("PanMenu");
        mgr->PanStartText = &canvas.createChild("PanStartText");
        mgr->PanStarScore = &canvas.createChild("PanStarScore");
        mgr->SprSound = canvas.createChild("SoundClick").addComponent<engine::Sprite>("");
        for (engine::SceneObject* o : panels()) o->setActive(false);
        scene->begin();
    }
    void TearDown() override {
        scene.reset();
        engine::setConsoleSink(nullptr);
        ClsData::reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
    std::vector<engine::SceneObject*> panels() const {
        return {mgr->PanLogo, mgr->PanStart, mgr->PanMain, mgr->PanList, mgr->PanPlay, mgr->PanMenu, mgr->PanStarScore};
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) scene->step(kFrame);
    }

    std::unique_ptr<engine::Scene> scene;
    ObjectMgr* mgr = nullptr;
    std::vector<std::string> console;

private:
    std::filesystem::path dataDir_;
};

TEST_F(PanelSwitcher, ScreenSetScalesTheThreeScreensAndLowersTheMainPanel) {
    mgr->ScreenSet(2.0);
    for (engine::SceneObject* o : {mgr->PanLogo, mgr->PanStart, mgr->PanMain})
        EXPECT_EQ(o->localScale(), (engine::Vec3{0.975f, 0.975f, 1})) << o->name();
    EXPECT_EQ(mgr->PanMain->localPosition(), (engine::Vec3{0, 80, 0}));
    EXPECT_EQ(mgr->PanList->localScale(), (engine::Vec3{1, 1, 1}));
    mgr->ScreenSet(16.0 / 9.0);
    EXPECT_EQ(mgr->PanMain->localPosition(), (engine::Vec3{0, 80, 0})) << "a ratio outside the bands leaves them";
}

TEST_F(PanelSwitcher, SlidingPanelsMoveOutOfViewAndStayShown) {
    mgr->SetObjectEnabled(ObjectMgr::kList, false);
    EXPECT_FALSE(mgr->PanList->activeSelf()) << "never shown, so still hidden";
    EXPECT_EQ(mgr->PanList->localPosition(), (engine::Vec3{-2000, 465, 0}));
    mgr->SetObjectEnabled(ObjectMgr::kList, true);
    EXPECT_TRUE(mgr->PanList->activeSelf());
    EXPECT_EQ(mgr->PanList->localPosition(), (engine::Vec3{0, -150, 0}));
    mgr->SetObjectEnabled(ObjectMgr::kList, false);
    EXPECT_TRUE(mgr->PanList->activeSelf());
    EXPECT_EQ(mgr->PanList->localPosition(), (engine::Vec3{-2000, 465, 0}));
    mgr->SetObjectEnabled(ObjectMgr::kStart, true);
    mgr->SetObjectEnabled(ObjectMgr::kStart, false);
    EXPECT_FALSE(mgr->PanStart->activeSelf());
}

TEST_F(PanelSwitcher, UnknownKindsChangeNothingAndLogNothing) {
    for (int kind : {7, -1, 100}) {
        mgr->SetObjectEnabled(kind, true);
        for (engine::SceneObject* o : panels()) EXPECT_FALSE(o->activeSelf()) << kind << " " << o->name();
    }
    EXPECT_TRUE(console.empty());
}

TEST_F(PanelSwitcher, MissingPanelIsLoggedAndTheRestStillSwitches) {
    mgr->PanPlay = nullptr;
    mgr->SetObjectEnabled(ObjectMgr::kPlay, true);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "ObjectMgr::SetObjectEnabled=PanPlay is not set");
    mgr->SetObjectEnabled(ObjectMgr::kMenu, true);
    EXPECT_TRUE(mgr->PanMenu->activeSelf());
}

TEST_F(PanelSwitcher, StartTextBlinksEverySevenTenthsUntilStopped) {
    mgr->StartShowText();
    EXPECT_TRUE(mgr->PanStartText->activeSelf()) << "first shown at once";
    run(0.65);
    EXPECT_TRUE(mgr->PanStartText->activeSelf());
    run(0.1);
    EXPECT_FALSE(mgr->PanStartText->activeSelf());
    run(0.7);
    EXPECT_TRUE(mgr->PanStartText->activeSelf());
    mgr->StopShowText();
    for (int i = 0; i < 4; ++i) {
        run(0.7);
        EXPECT_FALSE(mgr->PanStartText->activeSelf());
    }
}

TEST_F(PanelSwitcher, SoundButtonFollowsTheEffectsFlagOnly) {
    for (bool music : {true, false}) {
        ClsData::G_SoundBgmFlag = music;
        ClsData::G_SoundEffectFlag = false;
        mgr->SetSoundSpr();
        EXPECT_EQ(mgr->SprSound->spriteName, "Button_Common_BGM_NO");
        ClsData::G_SoundEffectFlag = true;
        mgr->SetSoundSpr();
        EXPECT_EQ(mgr->SprSound->spriteName, "Button_Common_BGM");
    }
}

TEST_F(PanelSwitcher, MenuReturnShowsTheMenuAndMovesTheOthersAway) {
    ClsData::G_GameMode = gamemode::kStageB;
    ClsData::G_MenuLevel = menulevel::kPlayB;
    mgr->SetObjectEnabled(ObjectMgr::kPlay, true);
    mgr->SetObjectEnabled(ObjectMgr::kStarScore, true);
    mgr->GameMenuClick();
    EXPECT_EQ(ClsData::G_GameMode, gamemode::kMenu);
    EXPECT_EQ(ClsData::G_MenuLevel, menulevel::kMenu);
    EXPECT_EQ(mgr->PanMenu->localPosition(), ObjectMgr::kInPlace);
    EXPECT_EQ(mgr->PanPlay->localPosition(), ObjectMgr::kOutOfView);
    EXPECT_FALSE(mgr->PanStarScore->activeSelf());
}

}  // namespace
