// The statistics screen recounts what a scripted session saved: after a new start on the same
// folder it shows the games played, the stages cleared and stars per block, the endless best and
// the endless scores, from the stage files, the endless file and the history file alone.
#include "tests/GameSceneFixture.h"

#include "app/StatisticsPanel.h"
#include "engine/Widgets.h"

namespace {

class StatisticsScreen : public apptest::GameSceneFixture {
protected:
    std::string labelText(const std::string& name) {
        std::string text = "<none>";
        scene->forEachObject([&](engine::SceneObject& o) {
            if (o.name() == name)
                if (auto* label = o.getComponent<engine::Label>()) text = label->text;
        });
        return text;
    }
    bool inView(const std::string& name) {
        bool shown = false;
        scene->forEachObject([&](engine::SceneObject& o) {
            if (o.name() == name && o.activeInHierarchy()) shown = true;
        });
        return shown;
    }
};

TEST_F(StatisticsScreen, RecountsASavedSessionFromTheSideMenu) {
    launch();
    toMenu();
    startStage(1, 0);  // two pairs, 12 points: one star
    while (pressAnyGroup()) {
    }
    click("PopupDisabled");
    click("GameMenuClick");
    click("GamePlay3Click");
    run(0.5);
    int moves = 0;
    while (moves < 400 && pressAnyGroup()) ++moves;
    ASSERT_LT(moves, 400) << "the endless game did not end";
    const std::int64_t endless = ClsData::G_EndlessCurrScore;
    ASSERT_GT(endless, 0);
    click("PopupDisabled");

    relaunch();
    toMenu();
    click("MenuLeftHide");
    run(8.0);  // the side menu slides out
    click("BtnStatistics");
    ASSERT_TRUE(inView("StatisticsWindow"));
    EXPECT_EQ(labelText("LblGames"), "2");
    EXPECT_EQ(labelText("LblClearedS"), "1 / 3");
    EXPECT_EQ(labelText("LblClearedB"), "0 / 1");
    EXPECT_EQ(labelText("BarSValue0"), "1");
    EXPECT_EQ(labelText("BarBValue0"), "0");
    EXPECT_FALSE(inView("BarS1")) << "a block the set does not have has no bar";
    EXPECT_EQ(labelText("LblEndlessBest"), std::to_string(endless));
    EXPECT_TRUE(inView("EndlessScore0"));
    EXPECT_FALSE(inView("EndlessScore1"));
    EXPECT_EQ(labelText("LblPlotTop"), std::to_string(endless));
    EXPECT_FALSE(inView("LblNoEndless"));
    back();  // the back key closes it, and only it
    EXPECT_FALSE(inView("StatisticsWindow"));
    EXPECT_EQ(level(), menulevel::kMenu);
}

}  // namespace
