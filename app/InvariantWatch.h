#pragma once
// Checks the game's invariants: the board's (game/BoardInvariants), the stage records'
// (stages/StageInvariants) and the screens' (the sound button agrees with its option, one of the
// menu, list and play panels in view, the end card only over play, a question stays over the
// screen it was asked on, one back step per press of the back key). After every frame when the
// build asks for it (LUMEN_CHECK_INVARIANTS) or a tool switches it on, and on demand (`check`).
#include <array>
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "game/BoardInvariants.h"

class GameInfo;

class InvariantWatch : public engine::Component {
public:
    using Violations = std::vector<game::boardcheck::Violation>;
    // What a violation found after a frame does; the default prints it and aborts.
    using Handler = std::function<void(const Violations&)>;

    void awake() override;

    // Runs every check now.
    Violations checkNow();

    // Process-wide switches, read when a watch is created.
    static void setCheckEveryFrame(bool on) { everyFrame_ = on; }
    static bool checksEveryFrame() { return everyFrame_; }
    static void setHandler(Handler handler) { handler_ = std::move(handler); }
    // While one lives, violations after a frame are not reported: for a test that plants a
    // state no play could reach.
    struct Suspension {
        Suspension() { ++suspended_; }
        ~Suspension() { --suspended_; }
        Suspension(const Suspension&) = delete;
        Suspension& operator=(const Suspension&) = delete;
    };
    // One line per violation.
    static std::string describe(const Violations& violations);

private:
    void checkScreens(Violations& out) const;
    // These two remember the previous frames: they run after frames only, never for `check`.
    void checkQuestions(Violations& out);
    void checkBackSteps(Violations& out);

    // The menu level each question pop-up was opened on (-1: closed).
    static constexpr std::size_t kQuestions = 6;
    std::array<int, kQuestions> askedOnLevel_{-1, -1, -1, -1, -1, -1};
    long long extraBackStepsTold_ = 0;
    const GameInfo* gameInfo_ = nullptr;  // back steps beyond the presses, already reported

    game::boardcheck::BoardWatch board_;
#ifdef LUMEN_CHECK_INVARIANTS
    static inline bool everyFrame_ = true;
#else
    static inline bool everyFrame_ = false;
#endif
    static inline Handler handler_;
    static inline int suspended_ = 0;
};
