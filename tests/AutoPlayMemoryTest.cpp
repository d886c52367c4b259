// What a long automatic run keeps in memory: the board's log and undo records hold one game at a
// time, and the recording audio back end of headless runs keeps only its latest requests.
#include <gtest/gtest.h>

#include <string>

#include "GameSceneFixture.h"
#include "app/ClickMgr.h"
#include "engine/Audio.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"

namespace {

class AutoPlayMemory : public apptest::GameSceneFixture {
protected:
    engine::RecordingAudioBackend& recorder() { return static_cast<engine::RecordingAudioBackend&>(scene->audio()); }
};

TEST_F(AutoPlayMemory, TheRecordingKeepsTheLatestRequestsAndCountsThemAll) {
    launch();
    engine::AudioSource& source = *scene->canvas().createChild("Probe").addComponent<engine::AudioSource>();
    recorder().clear();
    const std::size_t extra = 10;
    for (std::size_t k = 0; k < engine::RecordingAudioBackend::kKeptEvents + extra; ++k)
        source.playOneShot(engine::AudioClip{"Clip" + std::to_string(k)});
    const auto& events = recorder().events();
    ASSERT_EQ(events.size(), engine::RecordingAudioBackend::kKeptEvents);
    EXPECT_EQ(events.front().clip, "Clip" + std::to_string(extra));
    EXPECT_EQ(events.back().clip, "Clip" + std::to_string(engine::RecordingAudioBackend::kKeptEvents + extra - 1));
    EXPECT_EQ(recorder().recordedCount(), engine::RecordingAudioBackend::kKeptEvents + extra);
    recorder().clear();
    EXPECT_TRUE(recorder().events().empty());
    EXPECT_EQ(recorder().recordedCount(), 0u);
}

TEST_F(AutoPlayMemory, AnAutomaticRunHoldsOneGameOfRecords) {
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    ClickMgr* commands = scene->root().getComponentInChildren<ClickMgr>();
    commands->AutoGameStart();
    run(30);  // 600 automatic games of the two-pair stage
    ASSERT_TRUE(commands->isRoutineRunning("IEAutoGameStart"));
    const BeadMgr& board = *BeadMgr::instance;
    EXPECT_LE(board.BeadLogData.size(), 3u);  // the layout and at most two moves
    EXPECT_GE(board.BeadLogData.size(), 1u);
    EXPECT_EQ(board.BeadLogData.front(), apptest::boardOf({"00", "11"}));
    EXPECT_LE(board.BeadTurnList.size(), 3u);  // the start record and at most two moves
    EXPECT_LE(recorder().events().size(), engine::RecordingAudioBackend::kKeptEvents);
    commands->AutoGameStop();
}

}  // namespace
