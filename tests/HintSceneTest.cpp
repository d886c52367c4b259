// The hint as a player meets it: the button marks a group that can be pressed, the mark goes with
// the board it was made on, a best reached after a hint is kept and marked in the stage list, and
// that mark survives a restart (an older save without the history file loads as before).
#include "tests/GameSceneFixture.h"

#include "game/BoardHint.h"
#include "stages/BeadListMgr.h"
#include "stages/BeadStage.h"
#include "stages/PlayHistory.h"

namespace {

class HintScene : public apptest::GameSceneFixture {
protected:
    BoardHint* hint() {
        BoardHint* found = nullptr;
        scene->forEachObject([&](engine::SceneObject& o) {
            if (found == nullptr) found = o.getComponent<BoardHint>();
        });
        return found;
    }
    // The stage tile of the first stage on the page.
    BeadStage* firstTile() {
        BeadStage* found = nullptr;
        scene->forEachObject([&](engine::SceneObject& o) {
            if (found == nullptr && o.name() == "List000000") found = o.getComponent<BeadStage>();
        });
        return found;
    }
    std::string historyFile() const { return dataFolder() + PlayHistory::kFileName; }
};

TEST_F(HintScene, MarksAPressableGroupThatGoesWithTheBoardAndTheHelpedBestIsMarkedInTheList) {
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    ASSERT_NE(hint(), nullptr);
    click("GameHintClick");
    ASSERT_TRUE(hint()->shown());
    const std::vector<int> marked = hint()->markedCells();
    ASSERT_EQ(marked.size(), 2u);  // one of the two pairs
    BeadMgr* board = BeadMgr::instance;
    const int colour = board->cellColour(marked[0] / 10, marked[0] % 10);
    EXPECT_EQ(board->cellColour(marked[1] / 10, marked[1] % 10), colour);
    EXPECT_TRUE(board->HintUsed);

    bead(marked[0] / 10, marked[0] % 10);
    EXPECT_FALSE(hint()->shown()) << "the mark stays on a board it was not made for";
    scene->keyStroke(*engine::parseKeyStroke("h"));  // the shortcut marks the other pair
    step();
    ASSERT_TRUE(hint()->shown());
    const std::vector<int> last = hint()->markedCells();
    bead(last[0] / 10, last[0] % 10);
    EXPECT_EQ(ClsData::G_CurrScore, 12);
    EXPECT_EQ(BeadListData::G_StageListS[0].score, 12) << "a result after a hint is kept as usual";
    click("PopupDisabled");
    click("GoToListClick");
    run(0.5);
    ASSERT_NE(firstTile(), nullptr);
    EXPECT_TRUE(firstTile()->SprHint->activeSelf());

    relaunch();
    toMenu();
    EXPECT_TRUE(BeadListMgr::instance->History.isHinted(true, 0));
    EXPECT_EQ(BeadListMgr::instance->History.gamesPlayed, 1);
    click("GamePlay1Click");
    run(0.5);
    EXPECT_TRUE(firstTile()->SprHint->activeSelf());
}

TEST_F(HintScene, ABestFoundAloneTakesTheMarkAway) {
    writeStages({{0, apptest::boardOf({"010", "010"}), 18, 26, 40}}, apptest::defaultStagesB());
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);  // 18 or 26 points by the order of the presses
    ASSERT_FALSE(engine::fileExists(historyFile()));
    click("GameHintClick");
    bead(0, 0);  // bottom pair first: 18, with a hint shown but not followed
    while (pressAnyGroup()) {
    }
    ASSERT_EQ(BeadListData::G_StageListS[0].score, 18);
    EXPECT_TRUE(BeadListMgr::instance->History.isHinted(true, 0));
    click("GameRestartClick");
    run(0.5);
    bead(0, 1);  // the better order found alone: the mark goes
    while (pressAnyGroup()) {
    }
    ASSERT_EQ(BeadListData::G_StageListS[0].score, 26);
    EXPECT_FALSE(BeadListMgr::instance->History.isHinted(true, 0));
    EXPECT_EQ(BeadListMgr::instance->History.gamesPlayed, 2);
}

TEST_F(HintScene, ADamagedHistoryIsKeptAsideAndTheGamePlaysOnWithAFreshOne) {
    std::filesystem::create_directories(dataFolder());
    const std::string damaged = "not a cipher line\n\x01\x02";
    engine::writeFileAtomically(historyFile(), damaged);
    launch();
    toMenu();
    EXPECT_EQ(BeadListMgr::instance->History.gamesPlayed, 0);
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder()))
        if (entry.is_regular_file() && engine::readWholeFile(entry.path().string()) == damaged) kept = true;
    EXPECT_TRUE(kept) << "the damaged history is kept somewhere in the data folder";
    EXPECT_NE(errorLog().find("BeadListMgr::LoadHistory="), std::string::npos);
    click("SprDataNoticeOK");  // the player is told
    startStage(gamemode::kStageS, 0);
    while (pressAnyGroup()) {
    }
    EXPECT_EQ(BeadListMgr::instance->History.gamesPlayed, 1);
}

TEST(PlayHistoryFile, ReadsItsOwnTextAndRefusesAnythingElseWithoutChangingWhatIsHeld) {
    PlayHistory history;
    history.gamesPlayed = 7;
    for (int i = 0; i < 60; ++i) history.addEndlessScore(i);
    history.setHinted(true, 12, true);
    history.setHinted(false, 1999, true);
    ASSERT_EQ(history.endlessScores.size(), PlayHistory::kEndlessKept);
    EXPECT_EQ(history.endlessScores.front(), 10);

    PlayHistory read;
    PlayHistory::parsePlain(history.plainText(), read);
    EXPECT_EQ(read.plainText(), history.plainText());

    for (const char* bad :
         {"G-1\n", "Gx\n", "E12a\n", "HS\n", "HX3\n", "HS20000\n", "Z1\n", "G99999999999999999999\n"}) {
        PlayHistory kept = history;
        EXPECT_THROW(PlayHistory::parsePlain(std::string("G1\n") + bad, kept), std::invalid_argument) << bad;
        EXPECT_EQ(kept.plainText(), history.plainText()) << bad;
    }
}

}  // namespace
