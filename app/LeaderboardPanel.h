#pragma once
// The leaderboard screen of our game services: a panel that lists each board of the game with
// the player's score and rank, closed by its button. Built under the canvas by
// buildLeaderboardPanel (hidden until the service shows it). With the server back end a board's
// row opens its page: the top entries with names, then the player's own rank and neighbours.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "services/GameServicesClient.h"

namespace engine {
class Button;
class Label;
class SceneObject;
}  // namespace engine

namespace services {

struct BoardPage;

class LeaderboardPanel : public engine::Component, public LeaderboardScreen {
public:
    static constexpr int kRows = 3;

    // Set by buildLeaderboardPanel: per row, the board's title, the player's score and rank.
    engine::SceneObject* Window = nullptr;
    engine::Label* RowTitle[kRows] = {};
    engine::Label* RowScore[kRows] = {};
    engine::Label* RowRank[kRows] = {};
    engine::Button* RowOpen[kRows] = {};  // opens the row's page; takes presses only with the server back end

    // The page of one board (server back end): per line, the rank, the name and the score.
    static constexpr int kTopLines = 5;
    static constexpr int kAroundRadius = 2;
    static constexpr int kPageLines = kTopLines + 1 + 2 * kAroundRadius + 1;  // the top, a gap, the player's
    engine::SceneObject* BoardsView = nullptr;
    engine::Label* BoardsStatus = nullptr;  // "Loading..." or why the boards cannot be shown
    engine::SceneObject* PageView = nullptr;
    engine::Label* PageTitle = nullptr;
    engine::Label* PageStatus = nullptr;
    engine::Label* LineRank[kPageLines] = {};
    engine::Label* LineName[kPageLines] = {};
    engine::Label* LineScore[kPageLines] = {};

    // The vertical space of one line of a board's page, and where the first and the button stand.
    static constexpr float kLineTop = 205;
    static constexpr float kLineStep = 40;
    static constexpr float kLineHeight = 38;
    static constexpr float kBackButtonY = -262;
    static constexpr float kBackButtonHeight = 76;

    void showBoards(const std::vector<LeaderboardSummary>& boards) override;
    bool isShowing() const override;
    void showLoading() override;
    void showFailure(const std::string& message) override;
    // How long "Loading..." waits for an answer before it says that none came.
    static double answerDeadlineSeconds();
    const std::string& boardsStatus() const;
    void close();
    // Opens the page of the board in that row; nothing with the local account or an empty row.
    void openPage(int row);
    void showPage(const BoardPage& page);
    void backToBoards();
    bool showingPage() const;

private:
    void clearLines();
    void clearRows();
    std::vector<LeaderboardSummary> boards_;  // as the service last showed them
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void buildLeaderboardPanel(engine::SceneObject& obj);

}  // namespace services
