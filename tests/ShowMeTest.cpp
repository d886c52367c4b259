// "Show me": after a stage ends short of three stars, the solver plays it from its start to three
// stars while the player watches, and nothing of that play becomes the player's: records, files,
// totals and history stay as the player's own game left them.
#include "tests/GameSceneFixture.h"

#include "app/ShowMePlayer.h"
#include "stages/BeadListMgr.h"
#include "tools/stagegen/StageFileReader.h"

#include <filesystem>
#include <map>

namespace {

// Whether the named object is in view (it and its parents active).
bool inView(engine::Scene& scene, const std::string& name) {
    bool shown = false;
    scene.forEachObject([&](engine::SceneObject& o) {
        if (o.name() == name && o.activeInHierarchy()) shown = true;
    });
    return shown;
}

// A stage among the game's assets; idx is its position in the parsed list, not an identifier read
// from the file.
struct ShippedStage {
    const char* file;
    int idx;
};

class ShowMe : public apptest::GameSceneFixture, public testing::WithParamInterface<ShippedStage> {
protected:
    // Every file in the data folder with its bytes.
    std::map<std::string, std::string> dataFiles() const {
        // The error log is left out, since a line logged during the demonstration would otherwise
        // look like a change to the player's files.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder()))
            if (entry.is_regular_file() && entry.path().filename() != "ErrorLog.log")
                files[entry.path().filename().string()] = engine::readWholeFile(entry.path().string());
        return files;
    }
    ShowMePlayer* player() {
        // Gives the first player found in the scene, or null when there is none, so it must be
        // called once the demonstration has started.
        ShowMePlayer* found = nullptr;
        scene->forEachObject([&](engine::SceneObject& o) {
            if (found == nullptr) found = o.getComponent<ShowMePlayer>();
        });
        return found;
    }
};

TEST_P(ShowMe, ReachesThreeStarsAndLeavesThePlayersRecordsAsTheyWere) {
    const ShippedStage c = GetParam();
    const auto stages =
        stagegen::parseStageFile(engine::readWholeFile(std::string(LUMEN_SOURCE_DIR) + "/assets/" + c.file));
    const stagegen::StageEntry& shipped = stages[static_cast<size_t>(c.idx)];
    // The shipped stage becomes the sole stage of its set, which is why it is started as index 0
    // below whatever its place in the asset file.
    const apptest::StageDef def{0,
                                shipped.beadData,
                                shipped.saveValue,
                                shipped.saveValue2,
                                shipped.saveValue3,
                                shipped.saveKind,
                                shipped.colourCount};
    // Kind 1 belongs to set S and is measured by score; the other set is measured by the number of
    // beads cleared. This choice decides below which record, star total and counter are compared.
    const bool setS = shipped.saveKind == 1;
    if (setS)
        writeStages({def}, apptest::defaultStagesB());
    else
        writeStages(apptest::defaultStagesS(), {def});
    launch();
    toMenu();
    startStage(setS ? 1 : 2, 0);
    // The call in the condition makes the move, and the loop ends when no group is left to press.
    while (pressAnyGroup()) {
    }
    run(1.0);
    // A reference to the live record, so the checks at the end see any change made in the
    // meantime; recordBefore further down is a copy.
    const BeadListData1& record = setS ? BeadListData::G_StageListS[0] : BeadListData::G_StageListB[0];
    // A precondition of the test: if this simple play already earned three stars, there would be
    // no offer to click.
    ASSERT_LT(setS ? record.score : record.beadclearcount, shipped.saveValue3)
        << "the player's own game has three stars";
    ASSERT_TRUE(inView(*scene, "ShowMeClick")) << "no offer after a game short of three stars";

    const auto filesBefore = dataFiles();
    const BeadListData1 recordBefore = record;
    const int starsBefore = setS ? ClsData::G_CurrStarS : ClsData::G_CurrStarB;
    const auto gamesBefore = BeadListMgr::instance->History.gamesPlayed;
    click("ShowMeClick");
    EXPECT_TRUE(BeadMgr::instance->Demonstrating);
    EXPECT_TRUE(inView(*scene, "ShowMeStopClick"));
    // Gives the solver up to 120 seconds of scene time and stops early once it has finished, so a
    // stuck demonstration fails instead of hanging.
    for (int second = 0; second < 120 && !player()->finished(); ++second) run(1.0);
    ASSERT_TRUE(player()->finished());
    const int measure = setS ? ClsData::G_CurrScore : ClsData::G_CurrBeadClearCount;
    EXPECT_GE(measure, shipped.saveValue3) << c.file << " stage " << c.idx;
    // No group may be left on the board: reaching the third threshold is not enough if moves
    // remain.
    EXPECT_FALSE(BeadMgr::instance->AllFindMatchBead()) << "the line is played to its end";
    EXPECT_FALSE(popupOpen("SprPlayEnd"));

    // Leaving by the list records the current game for a player's game: not for this one.
    click("GoToListClick");
    run(0.5);
    EXPECT_EQ(record.score, recordBefore.score);
    EXPECT_EQ(record.beadclearcount, recordBefore.beadclearcount);
    EXPECT_EQ(record.starcnt, recordBefore.starcnt);
    EXPECT_EQ(setS ? ClsData::G_CurrStarS : ClsData::G_CurrStarB, starsBefore);
    EXPECT_EQ(BeadListMgr::instance->History.gamesPlayed, gamesBefore);
    EXPECT_EQ(dataFiles(), filesBefore);
    EXPECT_FALSE(BeadMgr::instance->Demonstrating);
}

INSTANTIATE_TEST_SUITE_P(ShippedStages, ShowMe,
                         testing::Values(ShippedStage{"BeadListData_S.xml", 0},
                                         ShippedStage{"BeadListData_S.xml", 1000},
                                         ShippedStage{"BeadListData_B.xml", 800}));

class ShowMeStop : public apptest::GameSceneFixture {};

TEST_F(ShowMeStop, StopEndsTheDemonstrationAndGivesThePlayerTheStageFromItsStart) {
    // The thresholds are 18, 20 and 26. Starting with bead (0, 0) ends at 18, short of three
    // stars, so the offer appears; starting with bead (0, 1) gives 26, which the last part of the
    // test uses.
    writeStages({{0, apptest::boardOf({"010", "010"}), 18, 20, 26}}, apptest::defaultStagesB());
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    bead(0, 0);  // the worse order: 18
    while (pressAnyGroup()) {
    }
    run(0.5);
    ASSERT_TRUE(inView(*scene, "ShowMeClick"));
    click("ShowMeClick");
    // Slightly longer than one move, so that the solver has played but the demonstration is still
    // running when it is stopped.
    run(ShowMePlayer::kMoveSeconds + 0.1);  // one move of the solver's
    EXPECT_GT(ClsData::G_CurrScore, 0);
    // The solver's move must not enter the player's undo list.
    EXPECT_EQ(BeadMgr::instance->RedoTurnList.size(), 0u);
    click("GameUndoStartClick");  // the player's controls do not touch the solver's board
    EXPECT_GT(ClsData::G_CurrScore, 0);
    click("ShowMeStopClick");
    run(0.5);
    EXPECT_FALSE(BeadMgr::instance->Demonstrating);
    EXPECT_FALSE(inView(*scene, "ShowMeStopClick"));
    // Stopping returns the stage to its start, with score 0 and the first layout, while the record
    // still holds the 18 the player earned.
    EXPECT_EQ(ClsData::G_CurrScore, 0);
    EXPECT_EQ(BeadMgr::instance->layoutDigits(), apptest::boardOf({"010", "010"}));
    EXPECT_EQ(BeadListData::G_StageListS[0].score, 18);
    bead(0, 1);
    while (pressAnyGroup()) {
    }
    EXPECT_EQ(BeadListData::G_StageListS[0].score, 26) << "the player's own game counts again";
}

}  // namespace
