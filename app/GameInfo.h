#pragma once
// The back key, frame by frame; the current-score label and the play clock every 0.2 s once a
// mode was chosen; the pause time stamps; and the duration text. No single instance.
#include <chrono>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class Label;
}
namespace services {
class LeaderboardPanel;
}

class GameInfo : public engine::Component {
public:
    static constexpr double kRefreshSeconds = 0.2;

    // Set with the scene.
    engine::Label* LblScore = nullptr;
    engine::Label* LblHScore = nullptr;
    engine::Label* LblBeadClear = nullptr;

    float Savet1 = -1;  // engine time of the previous clock step
    float Savet2 = -1;  // engine time of the current clock step
    float Savetime01 = 0;
    float Savetime10 = 0;
    float Savetime60 = 0;
    int SaveGold = 0;
    std::chrono::system_clock::time_point pauset1{};
    std::chrono::system_clock::time_point pauset2{};
    bool isDie = false;
    bool ESCFlag = false;

    void start() override;
    void update() override { EscMode(); }
    void onPause(bool paused) override;
    void onQuit() override {}

    // One back-key step, in the frame of a new press of the key.
    void EscMode();
    // The back steps taken since the scene began (each press of the back key should take one).
    long long backSteps() const { return backSteps_; }
    engine::Routine IfnoCheck();
    void SetText();
    void CalSaveTime();

    // "1D 2H", "3H 4M", "5M 6S", "7S" or the empty text.
    static std::string Timedisplay(double time);

private:
    void escStep();
    long long backSteps_ = 0;
    services::LeaderboardPanel* leaderboardPanel() const;  // the leaderboard screen, once built
};
