#include "app/LeaderboardPanel.h"

#include <string>

#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"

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

    for (int row = 0; row < LeaderboardPanel::kRows; ++row) {
        const float y = kRowTop - static_cast<float>(row) * kRowStep;
        engine::SceneObject& back = window.createChild("LeaderboardRow" + std::to_string(row));
        back.setLocalPosition(0, y - 20);
        back.addComponent<engine::Sprite>("Panel")->size = {560, 140};
        const std::string n = std::to_string(row);
        panel->RowTitle[row] = &addLabel(window, "LeaderboardRowTitle" + n, 30, -40, y + 20, engine::TextAlign::Left, true);
        panel->RowScore[row] = &addLabel(window, "LeaderboardRowScore" + n, 34, -40, y - 35, engine::TextAlign::Left);
        panel->RowRank[row] = &addLabel(window, "LeaderboardRowRank" + n, 30, 35, y - 35, engine::TextAlign::Right);
    }

    engine::SceneObject& close = window.createChild("LeaderboardClose");
    close.setLocalPosition(0, -360);
    close.addComponent<engine::Sprite>("ButtonPrimary")->size = {280, 96};
    auto* button = close.addComponent<engine::Button>();
    button->size = {280, 96};
    button->onClick = [panel] { panel->close(); };
    addLabel(close, "LeaderboardCloseText", 34, 0, 0, engine::TextAlign::Center, true).text = N_("Close");
    panel->Window = &window;
}

void LeaderboardPanel::showBoards(const std::vector<LeaderboardSummary>& boards) {
    for (int row = 0; row < kRows; ++row) {
        const bool used = static_cast<std::size_t>(row) < boards.size();
        const LeaderboardSummary* b = used ? &boards[static_cast<std::size_t>(row)] : nullptr;
        if (RowTitle[row] != nullptr) RowTitle[row]->text = used ? b->title : "";
        if (RowScore[row] != nullptr) RowScore[row]->text = !used ? "" : b->hasScore ? b->formattedValue : N_("No score yet");
        if (RowRank[row] != nullptr)
            RowRank[row]->text = !used || !b->hasScore
                                     ? ""
                                     : engine::fillNumbers(N_("#{0} of {1}"), {b->rank, b->entryCount});
    }
    if (Window != nullptr) Window->setActive(true);
    ++timesShown_;
}

bool LeaderboardPanel::isShowing() const { return Window != nullptr && Window->activeSelf(); }

void LeaderboardPanel::close() {
    if (Window != nullptr) Window->setActive(false);
}

}  // namespace services
