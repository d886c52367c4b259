// Faults a player meets by tapping at a normal pace through the whole scene: presses and screens
// that overtake a delayed start, a start before the stage definitions are read, stages that
// cannot be laid out, pieces left showing after a restart, and screens that fall out of step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"
#include "persist/BeadListData.h"
#include "stages/BeadStage.h"

namespace {

using apptest::boardOf;

class PlayHardening : public apptest::GameSceneFixture {};

// ---- Delayed starts overtaken by the player

class PendingStart;

// One row of the table: what the player does, then the screen and mode that must be left. The
// actions receive the running test, hence the forward declaration above.
struct PendingStartCase {
    const char* name;
    std::function<void(PendingStart&)> actions;  // ends within the start's delay
    int level;
    int mode;
    const char* panelShown;  // the one of PanMenu, PanList, PanPlay left in view
};

// The table's lambdas are not members of the fixture, so they reach its helpers through these
// public forwarders. WithParamInterface adds the parameter to a fixture that is already a test
// class.
class PendingStart : public PlayHardening, public testing::WithParamInterface<PendingStartCase> {
public:
    // The fixture's helpers for the table's actions.
    void doClick(const std::string& name) { click(name); }
    void doBack() { back(); }
    void doRun(double seconds) { run(seconds); }
    void doStartStage(int set, int button) { startStage(set, button); }
};

TEST_P(PendingStart, NavigatingAwayDropsTheStartAndLeavesOneScreen) {
    const PendingStartCase& c = GetParam();
    launch();
    toMenu();
    c.actions(*this);
    // Lets time pass after the last action, so that a start still pending would fire before the
    // checks instead of after the test.
    run(0.6);
    EXPECT_EQ(level(), c.level);
    EXPECT_EQ(ClsData::G_GameMode, c.mode);
    // Compares each panel's visibility with whether it is the expected one. This catches both a
    // missing screen and a second one left showing behind it.
    for (const char* panel : {"PanMenu", "PanList", "PanPlay"})
        EXPECT_EQ(isShown(panel), std::string(panel) == c.panelShown) << panel;
    EXPECT_TRUE(state()["popups"].empty());
    EXPECT_FALSE(BeadMgr::instance->acceptsPlayerInput()) << "no board is in play behind the screen";
}

INSTANTIATE_TEST_SUITE_P(Cases, PendingStart,
                         testing::Values(PendingStartCase{"EndlessRestartThenBack",
                                                          [](PendingStart& p) {
                                                              // The half second lets the first start go through,
                                                              // so the one overtaken by going back is the restart.
                                                              p.doClick("GamePlay3Click");
                                                              p.doRun(0.5);
                                                              p.doClick("GameRestartClick");
                                                              p.doBack();
                                                          },
                                                          100, 0, "PanMenu"},
                                         PendingStartCase{"StageRestartThenBack",
                                                          [](PendingStart& p) {
                                                              // This board was entered from the stage list, so
                                                              // going back leads to the list at level 200, not to
                                                              // the menu at level 100.
                                                              p.doStartStage(1, 0);
                                                              p.doClick("GameRestartClick");
                                                              p.doBack();
                                                          },
                                                          200, 1, "PanList"},
                                         PendingStartCase{"EndlessThenScoreStages",
                                                          [](PendingStart& p) {
                                                              // No time passes between the two clicks: the endless
                                                              // start is still pending when the stage list is
                                                              // opened over it.
                                                              p.doClick("GamePlay3Click");
                                                              p.doClick("GamePlay1Click");
                                                          },
                                                          200, 1, "PanList"},
                                         PendingStartCase{"StageButtonThenBack",
                                                          [](PendingStart& p) {
                                                              // Going back follows the tile's click at once, so
                                                              // the stage must not open over the menu.
                                                              p.doClick("GamePlay1Click");
                                                              p.doClick("List000000");
                                                              p.doBack();
                                                          },
                                                          100, 0, "PanMenu"}),
                         [](const testing::TestParamInfo<PendingStartCase>& info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores, and it must be unique within
                             // the table.
                             return std::string(info.param.name);
                         });

// ---- The start before the stage definitions

TEST_F(PlayHardening, StartPressedBeforeTheDefinitionsAreReadCountsTheSavedStars) {
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    bead(0, 0);
    bead(0, 0);  // 12 points: the first star of stage 1
    ASSERT_EQ(ClsData::G_CurrStarS, 1);

    relaunch(false);
    click("GameStartClick");  // the first frame: the definitions are still being read
    // The wait is capped at 60 frames, so definitions that never finish loading lead to the checks
    // below and not to an endless loop.
    for (int i = 0; i < 60 && !BeadListMgr::instance->definitionsLoadFinished(); ++i) step();
    step(2);
    EXPECT_EQ(ClsData::G_CurrStarS, 1);
    EXPECT_EQ(level(), menulevel::kMenu);
    EXPECT_TRUE(isShown("PanMenu"));
}

// ---- Stages that cannot be laid out

TEST_F(PlayHardening, MalformedStageLayoutIsUnavailableAndNeverRecordsAResult) {
    // Only the first layout is good. The second has 99 digits; the third has the full 100
    // characters, so a check of the length alone would let it through.
    writeStages({{0, boardOf({"00", "11"}), 12, 20, 30},
                 {1, boardOf({"00", "11"}).substr(1), 2, 3, 4},         // one digit short
                 {2, "x" + boardOf({"00", "11"}).substr(1), 2, 3, 4}},  // a character that is no digit
                apptest::defaultStagesB());
    launch();
    ClsData::WriteLeaderBoardFlag = false;  // any stage may be started
    toMenu();
    startStage(gamemode::kStageS, 0);  // stage 1's board is laid out once
    back();
    ASSERT_EQ(level(), menulevel::kListS);

    for (const char* name : {"List010100", "List020200"}) {
        SCOPED_TRACE(name);
        engine::SceneObject* tile = scene->find(name);
        ASSERT_NE(tile, nullptr);
        EXPECT_FALSE(tile->getComponent<engine::Button>()->interactable);
        // Calls the click handler directly, past the disabled button. The tile has to refuse the
        // stage by itself, not merely look disabled.
        tile->getComponent<BeadStage>()->BeadStageClick();
        run(0.5);
        EXPECT_EQ(level(), menulevel::kListS);
        EXPECT_TRUE(isShown("PanList"));
        EXPECT_FALSE(isShown("PanPlay"));
        EXPECT_FALSE(BeadMgr::instance->acceptsPlayerInput());
    }
    // Entries 1 and 2 are the two malformed stages; a score here would mean a result was recorded
    // for a stage nobody could play.
    EXPECT_EQ(BeadListData::G_StageListS[1].score, 0);
    EXPECT_EQ(BeadListData::G_StageListS[2].score, 0);
}

// ---- Pieces after a restart

TEST_F(PlayHardening, RestartLeavesTheHolesOfAShapedStageEmpty) {
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    // Clears one pair first, so that the restart has pieces to bring back and not just an
    // untouched board to show again.
    bead(0, 0);
    click("GameRestartClick");
    const std::string start = boardOf({"00", "11"});
    // Looks at the board before each step, from the moment of the restart on. A piece that appears
    // for a few frames and then vanishes would pass a check made only at the end.
    for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < 100; ++i) {
            // A '9' in the layout text is a cell without a bead; only the pieces of those cells
            // must stay hidden.
            if (start[static_cast<size_t>(i)] != '9') continue;
            const BaseBead* piece = BeadMgr::instance->BaseBeadList[static_cast<size_t>(i)];
            // A hidden piece is one scaled to almost nothing. The assertion ends the test at the
            // first offender, so the message names the earliest frame.
            ASSERT_LT(piece->object().localScale().x, 0.01f) << "piece " << i << " shows at frame " << frame;
        }
        step();
    }
    EXPECT_EQ(state()["board"], start);
}

// ---- Screens in step

TEST_F(PlayHardening, HeaderSoundButtonAndEffectsToggleShowOneSwitch) {
    launch();
    toMenu();
    auto* toggle = scene->find("toggleEffect")->getComponent<engine::Toggle>();
    ASSERT_TRUE(ClsData::G_SoundEffectFlag);
    // The header button switches the effects off, and the toggle must follow. Had it stayed on,
    // the next tap would turn it off and leave the flag false, where the player expects the sound
    // back.
    click("SoundClick");
    EXPECT_FALSE(ClsData::G_SoundEffectFlag);
    EXPECT_FALSE(toggle->isOn());
    click("toggleEffect");  // the next tap on the toggle switches the effects back on
    EXPECT_TRUE(ClsData::G_SoundEffectFlag);
    // For this object text() yields the name of the picture shown; the name ending in _NO is the
    // one for effects switched off.
    EXPECT_EQ(text("SprSound"), "Button_Common_BGM");
    click("toggleEffect");
    EXPECT_EQ(text("SprSound"), "Button_Common_BGM_NO") << "the header button follows the toggle";
}

TEST_F(PlayHardening, EndlessBoardShowsNoTextsOfTheLastStage) {
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    // Makes sure the stage did show swatches, so that the 0 expected later proves they were taken
    // away.
    ASSERT_GT(state()["swatches"].get<int>(), 0);
    click("GameMenuClick");
    click("GamePlay3Click");
    run(0.5);
    ASSERT_EQ(level(), menulevel::kPlayEndless);
    // -1 stands for no stage, so the endless board must not keep the index of the stage played
    // before it.
    EXPECT_EQ(ClsData::G_CurrStage, -1);
    EXPECT_EQ(state()["swatches"], 0);
    EXPECT_EQ(state()["targetStars"], 0);
    EXPECT_EQ(text("LblClearMsg"), "");
    EXPECT_EQ(text("LblStageInfo"), "Endless");
}

}  // namespace
