#include "app/LeaderboardPanel.h"

#include <string>

#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "persist/BuildConfig.h"
#include "services/GameGoogleManager.h"
#include "services/ServerGameServices.h"

namespace services {

namespace {

engine::Label& addLabel(engine::SceneObject& parent, const std::string& name, float size, float x, float y,
                        engine::TextAlign align, bool bold = false) {
    engine::SceneObject& obj = parent.createChild(name);
    obj.setLocalPosition(x, y);
    auto* label = obj.addComponent<engine::Label>();
    label->fontSize = size;
    label->bold = bold;
    label->align = align;
    label->size = {420, size * 1.5f};
    return *label;
}

constexpr float kRowTop = 220;
constexpr float kRowStep = 170;

}  // namespace

void buildLeaderboardPanel(engine::SceneObject& obj) {
    auto* panel = obj.addComponent<LeaderboardPanel>();
    engine::SceneObject& window = obj.createChild("LeaderboardWindow");
    window.setActive(false);
    auto* dim = window.createChild("LeaderboardDim").addComponent<engine::Sprite>("Dim");
    dim->size = {720, 1280};
    dim->raycastTarget = true;  // the boards cover the game until closed
    window.createChild("LeaderboardCard").addComponent<engine::Sprite>("PopupBg")->size = {640, 900};
    engine::SceneObject& icon = window.createChild("LeaderboardIcon");
    icon.setLocalPosition(-200, 370);
    icon.addComponent<engine::Sprite>("IconLeaderboard")->size = {64, 64};
    addLabel(window, "LeaderboardTitle", 44, 30, 370, engine::TextAlign::Center, true).text = N_("Leaderboards");

    engine::SceneObject& boards = window.createChild("LeaderboardBoards");
    panel->BoardsView = &boards;
    panel->BoardsStatus = &addLabel(boards, "LeaderboardBoardsStatus", 30, 0, 60, engine::TextAlign::Center);
    panel->BoardsStatus->size = {560, 120};
    for (int row = 0; row < LeaderboardPanel::kRows; ++row) {
        const float y = kRowTop - static_cast<float>(row) * kRowStep;
        engine::SceneObject& back = boards.createChild("LeaderboardRow" + std::to_string(row));
        back.setLocalPosition(0, y - 20);
        back.addComponent<engine::Sprite>("Panel")->size = {560, 140};
        auto* open = back.addComponent<engine::Button>();
        open->size = {560, 140};
        open->onClick = [panel, row] { panel->openPage(row); };
        open->raycastTarget = false;
        panel->RowOpen[row] = open;
        const std::string n = std::to_string(row);
        panel->RowTitle[row] =
            &addLabel(boards, "LeaderboardRowTitle" + n, 30, -40, y + 20, engine::TextAlign::Left, true);
        panel->RowScore[row] = &addLabel(boards, "LeaderboardRowScore" + n, 34, -40, y - 35, engine::TextAlign::Left);
        panel->RowRank[row] = &addLabel(boards, "LeaderboardRowRank" + n, 30, 35, y - 35, engine::TextAlign::Right);
    }

    engine::SceneObject& page = window.createChild("LeaderboardPage");
    page.setActive(false);
    panel->PageView = &page;
    panel->PageTitle = &addLabel(page, "LeaderboardPageTitle", 30, 0, 290, engine::TextAlign::Center, true);
    panel->PageTitle->size = {560, 45};
    panel->PageStatus = &addLabel(page, "LeaderboardPageStatus", 24, 0, 250, engine::TextAlign::Center);
    panel->PageStatus->size = {560, 36};
    for (int line = 0; line < LeaderboardPanel::kPageLines; ++line) {
        // Every line stands above the "All boards" button, the last one included.
        const float y = LeaderboardPanel::kLineTop - static_cast<float>(line) * LeaderboardPanel::kLineStep;
        const std::string n = std::to_string(line);
        const float h = LeaderboardPanel::kLineHeight;
        engine::Label& rank = addLabel(page, "LeaderboardLineRank" + n, 26, -210, y, engine::TextAlign::Right, true);
        rank.size = {110, h};
        engine::Label& name = addLabel(page, "LeaderboardLineName" + n, 26, -10, y, engine::TextAlign::Left);
        name.size = {270, h};
        engine::Label& score = addLabel(page, "LeaderboardLineScore" + n, 26, 170, y, engine::TextAlign::Right);
        score.size = {150, h};
        rank.translated = name.translated = score.translated = false;
        panel->LineRank[line] = &rank;
        panel->LineName[line] = &name;
        panel->LineScore[line] = &score;
    }
    engine::SceneObject& toBoards = page.createChild("LeaderboardBack");
    toBoards.setLocalPosition(0, LeaderboardPanel::kBackButtonY);
    toBoards.addComponent<engine::Sprite>("ButtonSecondary")->size = {280, LeaderboardPanel::kBackButtonHeight};
    auto* backButton = toBoards.addComponent<engine::Button>();
    backButton->size = {280, LeaderboardPanel::kBackButtonHeight};
    backButton->onClick = [panel] { panel->backToBoards(); };
    addLabel(toBoards, "LeaderboardBackText", 30, 0, 0, engine::TextAlign::Center, true).text = N_("All boards");

    engine::SceneObject& close = window.createChild("LeaderboardClose");
    close.setLocalPosition(0, -360);
    close.addComponent<engine::Sprite>("ButtonPrimary")->size = {280, 96};
    auto* button = close.addComponent<engine::Button>();
    button->size = {280, 96};
    button->onClick = [panel] { panel->close(); };
    button->defaultFocus = true;
    addLabel(close, "LeaderboardCloseText", 34, 0, 0, engine::TextAlign::Center, true).text = N_("Close");
    panel->Window = &window;
}

namespace {

services::ServerGameServices* serverClient() {
    GameGoogleManager* online = GameGoogleManager::instance;
    return online != nullptr ? online->serverClient() : nullptr;
}

}  // namespace

double LeaderboardPanel::answerDeadlineSeconds() {
    // The client's own deadline for a request, and a second for its answer to land.
    return static_cast<double>(persist::BuildConfig::current().serverTimeoutMs) / 1000.0 + 1.0;
}

const std::string& LeaderboardPanel::boardsStatus() const {
    static const std::string none;
    return BoardsStatus != nullptr ? BoardsStatus->text : none;
}

void LeaderboardPanel::clearRows() {
    for (int row = 0; row < kRows; ++row) {
        for (engine::Label* label : {RowTitle[row], RowScore[row], RowRank[row]})
            if (label != nullptr) label->text = "";
        if (RowOpen[row] != nullptr) RowOpen[row]->raycastTarget = false;
        if (RowOpen[row] != nullptr) RowOpen[row]->object().setActive(false);
    }
}

void LeaderboardPanel::showLoading() {
    boards_.clear();
    backToBoards();
    clearRows();
    if (BoardsStatus != nullptr) BoardsStatus->text = N_("Loading...");
    if (Window != nullptr) Window->setActive(true);
    invoke("AnswerDeadline", answerDeadlineSeconds(), [this] {
        if (boards_.empty() && BoardsStatus != nullptr && BoardsStatus->text == N_("Loading..."))
            showFailure(N_("The server does not answer. Try again later."));
    });
}

void LeaderboardPanel::showFailure(const std::string& message) {
    cancelInvoke("AnswerDeadline");
    backToBoards();
    clearRows();
    if (BoardsStatus != nullptr) BoardsStatus->text = message;
    if (Window != nullptr) Window->setActive(true);
}

void LeaderboardPanel::showBoards(const std::vector<LeaderboardSummary>& boards) {
    cancelInvoke("AnswerDeadline");
    boards_ = boards;
    backToBoards();
    if (BoardsStatus != nullptr) BoardsStatus->text = "";
    for (int row = 0; row < kRows; ++row)
        if (RowOpen[row] != nullptr) RowOpen[row]->object().setActive(static_cast<std::size_t>(row) < boards.size());
    const bool pages = serverClient() != nullptr;
    for (int row = 0; row < kRows; ++row)
        if (RowOpen[row] != nullptr)
            RowOpen[row]->raycastTarget = pages && static_cast<std::size_t>(row) < boards.size();
    for (int row = 0; row < kRows; ++row) {
        const bool used = static_cast<std::size_t>(row) < boards.size();
        const LeaderboardSummary* b = used ? &boards[static_cast<std::size_t>(row)] : nullptr;
        if (RowTitle[row] != nullptr) RowTitle[row]->text = used ? b->title : "";
        if (RowScore[row] != nullptr)
            RowScore[row]->text = !used ? "" : b->hasScore ? b->formattedValue : N_("No score yet");
        if (RowRank[row] != nullptr)
            RowRank[row]->text =
                !used || !b->hasScore ? "" : engine::fillNumbers(N_("#{0} of {1}"), {b->rank, b->entryCount});
    }
    if (Window != nullptr) Window->setActive(true);
}

bool LeaderboardPanel::isShowing() const { return Window != nullptr && Window->activeSelf(); }

void LeaderboardPanel::close() {
    if (Window != nullptr) Window->setActive(false);
}

bool LeaderboardPanel::showingPage() const { return PageView != nullptr && PageView->activeInHierarchy(); }

void LeaderboardPanel::backToBoards() {
    if (PageView != nullptr) PageView->setActive(false);
    if (BoardsView != nullptr) BoardsView->setActive(true);
}

void LeaderboardPanel::clearLines() {
    for (int line = 0; line < kPageLines; ++line) {
        if (LineRank[line] != nullptr) LineRank[line]->text = "";
        if (LineName[line] != nullptr) LineName[line]->text = "";
        if (LineScore[line] != nullptr) LineScore[line]->text = "";
    }
}

void LeaderboardPanel::openPage(int row) {
    services::ServerGameServices* server = serverClient();
    if (server == nullptr || row < 0 || static_cast<std::size_t>(row) >= boards_.size()) return;
    const LeaderboardSummary& board = boards_[static_cast<std::size_t>(row)];
    if (BoardsView != nullptr) BoardsView->setActive(false);
    if (PageView != nullptr) PageView->setActive(true);
    if (PageTitle != nullptr) PageTitle->text = board.title;
    if (PageStatus != nullptr) PageStatus->text = N_("Loading...");
    clearLines();
    std::weak_ptr<bool> alive = alive_;
#ifndef LUMEN_WEB  // the browser build has no server client yet: serverClient() is null there
    server->loadBoardPage(board.boardId, kAroundRadius, [this, alive](const std::optional<BoardPage>& page) {
        if (alive.expired() || !showingPage()) return;
        if (page)
            showPage(*page);
        else if (PageStatus != nullptr)
            PageStatus->text = N_("The server does not answer. Try again later.");
    });
#endif
}

void LeaderboardPanel::showPage(const BoardPage& page) {
    clearLines();
    const services::ServerGameServices* server = serverClient();
    const std::string me = server != nullptr ? server->localUserId() : std::string();
    if (PageStatus != nullptr)
        PageStatus->text =
            page.aroundMe.empty() ? N_("No score yet") : engine::fillNumbers(N_("{0} players"), {page.playerCount});
    // The top lines, then the player's neighbours that the top does not already show, after a gap.
    std::vector<const LeaderboardEntry*> lines;
    for (const LeaderboardEntry& e : page.top)
        if (static_cast<int>(lines.size()) < kTopLines) lines.push_back(&e);
    const int lastTopRank = lines.empty() ? 0 : lines.back()->rank;
    bool gap = false;
    for (const LeaderboardEntry& e : page.aroundMe) {
        if (e.rank <= lastTopRank) continue;
        if (!gap && e.rank > lastTopRank + 1) {
            lines.push_back(nullptr);
            gap = true;
        }
        if (static_cast<int>(lines.size()) < kPageLines) lines.push_back(&e);
    }
    for (int line = 0; line < kPageLines && static_cast<std::size_t>(line) < lines.size(); ++line) {
        const LeaderboardEntry* e = lines[static_cast<std::size_t>(line)];
        if (e == nullptr) {
            LineName[line]->text = "...";
            continue;
        }
        LineRank[line]->text = "#" + std::to_string(e->rank);
        LineName[line]->text = e->userName;
        LineScore[line]->text = e->formattedValue;
        const engine::Color colour = e->userId == me ? engine::Color{1.0f, 0.84f, 0.35f, 1} : engine::Color{1, 1, 1, 1};
        LineRank[line]->color = LineName[line]->color = LineScore[line]->color = colour;
    }
}

}  // namespace services
