// Timing of routines and delayed calls: the rules every timed behaviour of the game stands on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Scene.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Records what happens, with the frame number, so the order within a frame is visible.
struct Recorder : engine::Component {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void update() override { log->push_back("update " + tag + " @" + std::to_string(scene().clock().frame())); }
};

struct RoutineTiming : ::testing::Test {
    engine::Scene scene;
    std::vector<std::string> log;
    Recorder* a = nullptr;
    Recorder* b = nullptr;
    void SetUp() override {
        a = scene.canvas().createChild("A").addComponent<Recorder>();
        b = scene.canvas().createChild("B").addComponent<Recorder>();
        a->log = b->log = &log;
        a->tag = "a";
        b->tag = "b";
        scene.begin();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) scene.step(kFrame);
    }
    long long firstFrameOf(const std::string& entry) const {
        for (const auto& line : log)
            if (line.rfind(entry + " @", 0) == 0) return std::stoll(line.substr(entry.size() + 2));
        return -1;
    }
};

engine::Routine waitThenMark(std::vector<std::string>* log, engine::Scene* scene, double seconds, std::string name) {
    log->push_back(name + " began @" + std::to_string(scene->clock().frame()));
    co_await engine::waitSeconds(seconds);
    log->push_back(name + " resumed @" + std::to_string(scene->clock().frame()));
}

TEST_F(RoutineTiming, WaitResumesInFirstFrameAtLeastTheDelayLater) {
    struct Case {
        double seconds;
        long long startFrame;
    };
    // Started from frame 0 (before any step, time 0) or after a few frames: a wait of t resumes in
    // the first frame whose time is at least t after the start.
    for (const Case c : {Case{0.3, 0}, Case{0.7, 0}, Case{1.1, 3}, Case{0.0, 2}}) {
        log.clear();
        frames(static_cast<int>(c.startFrame));
        const long long began = scene.clock().frame();
        const double beganAt = scene.clock().time();
        a->startRoutine("w", waitThenMark(&log, &scene, c.seconds, "w"));
        frames(90);
        const long long resumed = firstFrameOf("w resumed");
        long long expected = 1;  // never in the frame it began
        while (expected * kFrame + 1e-9 < c.seconds) ++expected;
        EXPECT_EQ(resumed - began, expected) << c.seconds;
        (void)beganAt;
    }
}

TEST_F(RoutineTiming, RoutineBodyRunsAtOnceAndResumesAfterEveryUpdateInStartOrder) {
    frames(1);
    b->startRoutine("second", waitThenMark(&log, &scene, 0.1, "second"));
    a->startRoutine("first", waitThenMark(&log, &scene, 0.1, "first"));
    EXPECT_EQ(log.back(), "first began @1");
    log.clear();
    frames(10);
    // In the frame they resume: both updates first, then the routines in the order they started.
    const auto resumed = firstFrameOf("second resumed");
    ASSERT_EQ(resumed, firstFrameOf("first resumed"));
    std::vector<std::string> thatFrame;
    for (const auto& l : log)
        if (l.ends_with("@" + std::to_string(resumed))) thatFrame.push_back(l);
    const std::string f = "@" + std::to_string(resumed);
    EXPECT_EQ(thatFrame, (std::vector<std::string>{"update a " + f, "update b " + f, "second resumed " + f,
                                                   "first resumed " + f}));
}

enum class FirstWait { NextFrame, ZeroSeconds, MetCondition };

engine::Routine waitOnceThenMark(std::vector<std::string>* log, engine::Scene* scene, FirstWait wait) {
    log->push_back("began @" + std::to_string(scene->clock().frame()));
    const auto met = [] { return true; };
    switch (wait) {
        case FirstWait::NextFrame: co_await engine::nextFrame(); break;
        case FirstWait::ZeroSeconds: co_await engine::waitSeconds(0); break;
        case FirstWait::MetCondition: co_await engine::waitUntil(met); break;
    }
    log->push_back("resumed @" + std::to_string(scene->clock().frame()));
}

// Starts one routine from inside its own update() in the given frame.
struct StartsInUpdate : Recorder {
    long long atFrame = 0;
    FirstWait wait = FirstWait::NextFrame;
    void update() override {
        Recorder::update();
        if (scene().clock().frame() == atFrame) startRoutine("r", waitOnceThenMark(log, &scene(), wait));
    }
};

TEST_F(RoutineTiming, RoutineStartedInsideUpdateFirstResumesAfterTheUpdatesOfTheNextFrame) {
    for (const FirstWait wait : {FirstWait::NextFrame, FirstWait::ZeroSeconds, FirstWait::MetCondition}) {
        const int kind = static_cast<int>(wait);
        auto* starter = scene.canvas().createChild("S" + std::to_string(kind)).addComponent<StartsInUpdate>();
        starter->log = &log;
        starter->tag = "s";
        starter->wait = wait;
        frames(1);  // the starter's first update
        starter->atFrame = scene.clock().frame() + 1;
        log.clear();
        frames(3);
        const long long began = firstFrameOf("began");
        ASSERT_EQ(began, starter->atFrame) << kind;
        ASSERT_EQ(firstFrameOf("resumed"), began + 1) << kind << ": never in the frame that started it";
        std::vector<std::string> resumeFrame;
        const std::string f = "@" + std::to_string(began + 1);
        for (const auto& l : log)
            if (l.ends_with(f)) resumeFrame.push_back(l);
        EXPECT_EQ(resumeFrame,
                  (std::vector<std::string>{"update a " + f, "update b " + f, "update s " + f, "resumed " + f}))
            << kind;
        starter->object().destroy();
        frames(1);
    }
}

TEST_F(RoutineTiming, DelayedCallRunsInFirstFrameAtOrPastItsDelay) {
    frames(5);
    const double at = scene.clock().time();
    double ranAt = -1;
    a->invoke("later", 0.3, [&] { ranAt = scene.clock().time(); });
    EXPECT_TRUE(a->isInvoking("later"));
    for (int i = 0; i < 30 && ranAt < 0; ++i) {
        scene.step(kFrame);
        if (ranAt < 0) {
            EXPECT_LT(scene.clock().time(), at + 0.3 - 1e-9);
        }
    }
    EXPECT_NEAR(ranAt, at + 0.3, kFrame / 2);
    EXPECT_FALSE(a->isInvoking("later"));
}

TEST_F(RoutineTiming, CancelledDelayedCallNeverRuns) {
    bool ran = false;
    a->invoke("later", 0.1, [&] { ran = true; });
    a->cancelInvoke("later");
    frames(20);
    EXPECT_FALSE(ran);
}

engine::Routine blink(int* shows, int* hides) {
    for (;;) {
        ++*shows;
        co_await engine::waitSeconds(0.7);
        ++*hides;
        co_await engine::waitSeconds(0.7);
    }
}

TEST_F(RoutineTiming, StopByNameEndsOnlyThatNameAndTheRoutineStaysStopped) {
    int shows = 0, hides = 0, otherShows = 0, otherHides = 0;
    a->startRoutine("ShowReady", blink(&shows, &hides));
    a->startRoutine("Other", blink(&otherShows, &otherHides));
    EXPECT_EQ(shows, 1);  // first step in the same frame
    frames(50);
    EXPECT_TRUE(a->isRoutineRunning("ShowReady"));
    a->stopRoutine("ShowReady");
    EXPECT_FALSE(a->isRoutineRunning("ShowReady"));
    const int showsAtStop = shows;
    const int otherAtStop = otherShows;
    frames(300);
    EXPECT_EQ(shows, showsAtStop);
    EXPECT_GT(otherShows, otherAtStop);
}

engine::Routine stopsItself(engine::Component* owner, int* steps) {
    for (;;) {
        ++*steps;
        if (*steps == 3) owner->stopRoutine("self");
        co_await engine::nextFrame();
    }
}

TEST_F(RoutineTiming, RoutineThatStopsItselfEndsAtItsNextWait) {
    int steps = 0;
    a->startRoutine("self", stopsItself(a, &steps));
    frames(10);
    EXPECT_EQ(steps, 3);
}

engine::Routine throws() {
    co_await engine::nextFrame();
    throw std::runtime_error("boom");
}

TEST_F(RoutineTiming, ErrorInsideRoutineEndsItWithoutStoppingTheFrame) {
    std::vector<std::string> console;
    engine::setConsoleSink([&](const std::string& l) { console.push_back(l); });
    auto handle = a->startRoutine("bad", throws());
    frames(3);
    engine::setConsoleSink(nullptr);
    EXPECT_TRUE(handle.done());
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console.front().find("boom"), std::string::npos);
    EXPECT_EQ(firstFrameOf("update a") >= 0, true);
}

TEST_F(RoutineTiming, DestroyedOwnerTakesItsRoutinesAndCallsWithIt) {
    int shows = 0, hides = 0;
    bool ran = false;
    a->startRoutine("ShowReady", blink(&shows, &hides));
    a->invoke("later", 0.2, [&] { ran = true; });
    a->object().destroy();
    frames(100);
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(ran);
}

engine::Routine waitsForOther(engine::RoutineHandle other, bool* after) {
    co_await engine::waitFor(other);
    *after = true;
}

TEST_F(RoutineTiming, RoutineCanWaitForAnotherToFinish) {
    int steps = 0;
    bool after = false;
    auto shrink = a->startRoutine("shrink", waitThenMark(&log, &scene, 0.3, "shrink"));
    a->startRoutine("then", waitsForOther(shrink, &after));
    (void)steps;
    frames(17);
    EXPECT_FALSE(after);
    frames(5);
    EXPECT_TRUE(after);
}

}  // namespace
