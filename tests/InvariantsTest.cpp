// The invariant checker catches planted corruptions of a real game, and the monkey's shrinker
// finds the minimal failing action list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/GameInfo.h"
#include "app/InvariantWatch.h"
#include "app/ObjectMgr.h"
#include "app/PopUPMgr.h"
#include "tests/GameSceneFixture.h"
#include "tools/monkey/Shrink.h"

namespace {

bool names(const InvariantWatch::Violations& found, const std::string& invariant, const std::string& part) {
    return std::any_of(found.begin(), found.end(), [&](const game::boardcheck::Violation& v) {
        return v.invariant == invariant && v.detail.find(part) != std::string::npos;
    });
}

class InvariantsTest : public apptest::GameSceneFixture {
protected:
    InvariantWatch& watch() { return *scene->root().getComponentInChildren<InvariantWatch>(); }
    void playStage() {
        toMenu();
        startStage(gamemode::kStageS, 0);
        run(1.0);
    }
    void playEndless() {
        toMenu();
        click("GamePlay3Click");
        run(1.0);
    }
};

struct Corruption {
    const char* name;
    bool endless;
    std::function<void(BeadMgr&)> plant;
    const char* invariant;
    const char* detail;
};

TEST_F(InvariantsTest, CatchesEachPlantedCorruption) {
    const Corruption table[] = {
        {"piece shared by two cells", false, [](BeadMgr& b) { b.cell(0, 1).idx = b.cell(0, 0).idx; },
         "piece-in-one-cell", "cell (0, 0) and cell (0, 1)"},
        {"piece -1 on a non-empty cell", false, [](BeadMgr& b) { b.cell(1, 0).idx = -1; }, "cell-names-live-piece",
         "cell (1, 0) is not empty but names piece -1"},
        {"floating bead in endless", true, [](BeadMgr& b) { b.cell(2, 0).state = BeadPosData::EMPTY; },
         "no-floating-bead", "cell (2, 1)"},
        {"negative score", false, [](BeadMgr&) { ClsData::G_CurrScore = -6; }, "score-not-negative",
         "G_CurrScore is -6"},
        {"star total off its records", false, [](BeadMgr&) { ClsData::G_CurrStarS += 2; }, "star-total-matches-records",
         "set S shows"},
        {"piece at rest off its home", false,
         [](BeadMgr& b) {
             b.BaseBeadList[0]->_LocalPosition({0, 0});
         },
         "piece-at-rest-at-home", "piece 0 of cell (0, 0)"},
    };
    for (const Corruption& c : table) {
        SCOPED_TRACE(c.name);
        relaunch();
        c.endless ? playEndless() : playStage();
        ASSERT_TRUE(watch().checkNow().empty()) << InvariantWatch::describe(watch().checkNow());
        c.plant(*BeadMgr::instance);
        const InvariantWatch::Violations found = watch().checkNow();
        EXPECT_TRUE(names(found, c.invariant, c.detail)) << InvariantWatch::describe(found);
    }
}

TEST_F(InvariantsTest, PlayedGamesKeepEveryInvariant) {
    launch();
    playStage();
    while (pressAnyGroup()) ASSERT_TRUE(watch().checkNow().empty()) << InvariantWatch::describe(watch().checkNow());
    run(1.0);
    EXPECT_TRUE(watch().checkNow().empty()) << InvariantWatch::describe(watch().checkNow());
}

// A cloud load that ends in the frame a pending start runs returns to the menu over the game
// just laid out: the start belonged to the endless screen, not to the menu. A start that the
// menu keeps is still caught.
TEST_F(InvariantsTest, StartLeftInItsOwnFrameIsNoStartInTheMenu) {
    launch();
    playEndless();
    BeadMgr::instance->PlayGameStartRandom();
    ObjectMgr::instance->GameMenuClick();
    EXPECT_TRUE(watch().checkNow().empty()) << InvariantWatch::describe(watch().checkNow());
    BeadMgr::instance->PlayGameStartRandom();
    const InvariantWatch::Violations found = watch().checkNow();
    EXPECT_TRUE(names(found, "game-starts-in-play", "mode 0")) << InvariantWatch::describe(found);
}

// The checks that remember earlier frames report from the frame's end: a question left open
// over a screen that changed under it, and a back step that no press of the key made.
TEST_F(InvariantsTest, ReportsAQuestionOverAnotherScreenAndABackStepWithoutAPress) {
    InvariantWatch::Violations reported;
    InvariantWatch::setHandler(
        [&](const InvariantWatch::Violations& found) { reported.insert(reported.end(), found.begin(), found.end()); });
    // After every frame in this test, in a build without LUMEN_CHECK_INVARIANTS too.
    struct Restore {
        bool everyFrame = InvariantWatch::checksEveryFrame();
        ~Restore() {
            InvariantWatch::setHandler(nullptr);
            InvariantWatch::setCheckEveryFrame(everyFrame);
        }
    } restore;
    InvariantWatch::setCheckEveryFrame(true);
    launch();
    toMenu();
    PopUPMgr::instance->SetDataSaveSelect();
    step(2);
    ASSERT_TRUE(reported.empty()) << InvariantWatch::describe(reported);
    ClsData::G_MenuLevel = menulevel::kBackCountSecond;
    step();
    EXPECT_TRUE(names(reported, "question-over-its-screen", "SprDataSave asked at menu level 10"))
        << InvariantWatch::describe(reported);
    PopUPMgr::instance->SetDataSaveSelectFalse();
    ClsData::G_MenuLevel = menulevel::kBackCountFirst;
    step();

    reported.clear();
    scene->input().setBackKeyHeld(true);
    scene->root().getComponentInChildren<GameInfo>()->EscMode();  // a step of its own, then the frame's
    step();
    EXPECT_TRUE(names(reported, "one-back-step-per-press", "2 back steps for 1 presses"))
        << InvariantWatch::describe(reported);
    scene->input().setBackKeyHeld(false);
}

// A synthetic fault: the list fails when it holds 3, then 7 later on, and no 5 between them.
TEST(MonkeyShrinkTest, ReducesAFailingListToItsMinimalCore) {
    const std::function<bool(const std::vector<int>&)> fails = [](const std::vector<int>& v) {
        const auto three = std::find(v.begin(), v.end(), 3);
        if (three == v.end()) return false;
        const auto seven = std::find(three, v.end(), 7);
        return seven != v.end() && std::find(three, seven, 5) == seven;
    };
    std::vector<int> actions;
    for (int round = 0; round < 20; ++round)
        for (int a : {1, 2, 3, 4, 6, 7, 8, 9}) actions.push_back(a);
    ASSERT_TRUE(fails(actions));
    monkey::ShrinkStats stats;
    const std::vector<int> shrunk = monkey::shrinkFailing(actions, fails, 10000, &stats);
    EXPECT_EQ(shrunk, (std::vector<int>{3, 7}));
    EXPECT_FALSE(stats.budgetSpent);

    // Batched the same way, with several candidates a step.
    const monkey::BatchTest<int> firstFailing = [&](const std::vector<std::vector<int>>& candidates) {
        for (size_t i = 0; i < candidates.size(); ++i)
            if (fails(candidates[i])) return i;
        return candidates.size();
    };
    EXPECT_EQ(monkey::shrinkFailingBatched<int>(actions, firstFailing, 4, 10000), (std::vector<int>{3, 7}));
    // A single needed action stays; a list that needs none empties.
    EXPECT_EQ(
        monkey::shrinkFailing<int>(
            {4, 3, 4}, [](const std::vector<int>& v) { return std::find(v.begin(), v.end(), 3) != v.end(); }, 100),
        (std::vector<int>{3}));
    EXPECT_TRUE(monkey::shrinkFailing<int>(
                    {1, 2}, [](const std::vector<int>&) { return true; }, 100)
                    .empty());
}

}  // namespace
