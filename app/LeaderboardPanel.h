#pragma once
// The leaderboard screen of our game services: a panel that lists each board of the game with
// the player's score and rank, closed by its button. Built under the canvas by
// buildLeaderboardPanel (hidden until the service shows it).
#include <vector>

#include "engine/Component.h"
#include "services/GameServicesClient.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace services {

class LeaderboardPanel : public engine::Component, public LeaderboardScreen {
public:
    static constexpr int kRows = 3;

    // Set by buildLeaderboardPanel: per row, the board's title, the player's score and rank.
    engine::SceneObject* Window = nullptr;
    engine::Label* RowTitle[kRows] = {};
    engine::Label* RowScore[kRows] = {};
    engine::Label* RowRank[kRows] = {};

    void showBoards(const std::vector<LeaderboardSummary>& boards) override;
    bool isShowing() const override;
    void close();

    int timesShown() const { return timesShown_; }

private:
    int timesShown_ = 0;
};

void buildLeaderboardPanel(engine::SceneObject& obj);

}  // namespace services
