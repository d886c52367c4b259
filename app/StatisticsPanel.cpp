#include "app/StatisticsPanel.h"

#include <algorithm>
#include <span>

#include "app/ClickMgr.h"
#include "app/SceneBuilder.h"
#include "app/SceneParts.h"
#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"

namespace {

// The stages a set defines: the table up to its last stage with a board.
std::span<const BeadListData1> table(bool setS) {
    const std::span<const BeadListData1> all = setS ? std::span<const BeadListData1>(BeadListData::G_StageListS)
                                                    : std::span<const BeadListData1>(BeadListData::G_StageListB);
    std::size_t defined = all.size();
    while (defined > 0 && !all[defined - 1].hasBoard()) --defined;
    return all.first(defined);
}

void setBar(const StatisticsPanel::Bar& bar, float height, const std::string& value) {
    const float h = std::max(3.0f, height);
    bar.sprite->size.y = h;
    engine::SceneObject& o = bar.sprite->object();
    o.setLocalPosition(o.localPosition().x, bar.baseY + h / 2);
    if (bar.value != nullptr) {
        bar.value->text = value;
        bar.value->object().setLocalPosition(o.localPosition().x, bar.baseY + h + 14);
    }
}

}  // namespace

std::vector<int> StatisticsPanel::starsPerBlock(bool setS) {
    const auto records = table(setS);
    std::vector<int> stars((records.size() + kBlock - 1) / kBlock, 0);
    for (std::size_t i = 0; i < records.size(); ++i) stars[i / kBlock] += records[i].starcnt;
    return stars;
}

int StatisticsPanel::stagesCleared(bool setS) {
    const auto records = table(setS);
    return static_cast<int>(
        std::count_if(records.begin(), records.end(), [](const BeadListData1& r) { return r.starcnt >= 1; }));
}

void StatisticsPanel::Show() {
    if (Window == nullptr) return;
    refresh();
    Window->setActive(true);
}

void StatisticsPanel::Close() {
    if (Window != nullptr) Window->setActive(false);
}

bool StatisticsPanel::isShowing() const { return Window != nullptr && Window->activeInHierarchy(); }

void StatisticsPanel::refresh() {
    const PlayHistory* history = BeadListMgr::instance != nullptr ? &BeadListMgr::instance->History : nullptr;
    if (LblGames != nullptr) LblGames->text = std::to_string(history != nullptr ? history->gamesPlayed : 0);
    if (LblEndlessBest != nullptr) LblEndlessBest->text = std::to_string(ClsData::G_EndlessHCurrScore);
    for (const bool setS : {true, false}) {
        engine::Label* cleared = setS ? LblClearedS : LblClearedB;
        if (cleared != nullptr)
            cleared->text = std::to_string(stagesCleared(setS)) + " / " + std::to_string(table(setS).size());
        const std::vector<int> stars = starsPerBlock(setS);
        const std::vector<Bar>& bars = setS ? BarsS : BarsB;
        // The richest block stands full height, so the chart shows where the stars are.
        const int most = std::max(1, stars.empty() ? 1 : *std::max_element(stars.begin(), stars.end()));
        for (std::size_t b = 0; b < bars.size(); ++b) {
            const bool present = b < stars.size();
            bars[b].sprite->object().setActive(present);
            if (bars[b].value != nullptr) bars[b].value->object().setActive(present);
            if (!present) continue;
            setBar(bars[b], kChartHeight * static_cast<float>(stars[b]) / static_cast<float>(most),
                   std::to_string(stars[b]));
        }
    }
    std::vector<std::int64_t> scores;
    if (history != nullptr) scores.assign(history->endlessScores.begin(), history->endlessScores.end());
    const std::int64_t top =
        scores.empty() ? 1 : std::max<std::int64_t>(1, *std::max_element(scores.begin(), scores.end()));
    for (std::size_t k = 0; k < EndlessPoints.size(); ++k) {
        const bool present = k < scores.size();
        EndlessPoints[k].sprite->object().setActive(present);
        if (present)
            setBar(EndlessPoints[k], kPlotHeight * static_cast<float>(scores[k]) / static_cast<float>(top), "");
    }
    if (LblNoEndless != nullptr) LblNoEndless->object().setActive(scores.empty());
    if (LblPlotTop != nullptr) LblPlotTop->text = scores.empty() ? "" : std::to_string(top);
}

// ---- The screen

namespace app {

namespace {

using engine::Vec2;
using ui::colour::kGold;
using ui::colour::kMuted;
using ui::colour::kText;

engine::Label& value(engine::SceneObject& parent, const char* name, float y) {
    auto& label = ui::label(parent, name, "", {150, y}, {240, 40}, {30, true, kText, engine::TextAlign::Right});
    label.translated = false;
    return label;
}

void caption(engine::SceneObject& parent, const char* name, const char* text, float y) {
    ui::label(parent, name, text, {-90, y}, {360, 36}, {26, false, kMuted, engine::TextAlign::Left});
}

// Bars standing on baseY, centred on x 0, `step` apart.
std::vector<StatisticsPanel::Bar> bars(engine::SceneObject& parent, const std::string& prefix, int count, float baseY,
                                       float step, float width, engine::Color tint, bool numbered) {
    std::vector<StatisticsPanel::Bar> out;
    const float first = -step * static_cast<float>(count - 1) / 2;
    for (int i = 0; i < count; ++i) {
        const float x = first + step * static_cast<float>(i);
        StatisticsPanel::Bar bar;
        bar.sprite = &ui::sprite(parent, prefix + std::to_string(i), "ChartBar", {x, baseY}, {width, 3});
        bar.sprite->tint = tint;
        bar.baseY = baseY;
        if (numbered) {
            bar.value = &ui::label(parent, prefix + "Value" + std::to_string(i), "", {x, baseY + 14}, {step + 8, 24},
                                   {17, true, kText});
            bar.value->translated = false;
            auto& block = ui::label(parent, prefix + "Block" + std::to_string(i), std::to_string(i + 1),
                                    {x, baseY - 16}, {step, 24}, {16, false, kMuted});
            block.translated = false;
        }
        out.push_back(bar);
    }
    return out;
}

}  // namespace

void buildStatisticsPanel(SceneParts& parts, engine::SceneObject& canvas) {
    engine::SceneObject& root = ui::node(canvas, "StatisticsPanel");
    auto* panel = root.addComponent<StatisticsPanel>();
    engine::SceneObject& window = ui::node(root, "StatisticsWindow");
    window.setActive(false);
    panel->Window = &window;
    ui::blocker(window, "StatisticsDim", "Dim", {0, 0}, {720, 1280});
    ui::sprite(window, "StatisticsCard", "PopupBg", {0, -20}, {660, 1120});
    ui::sprite(window, "StatisticsIcon", "IconStats", {-200, 470}, {64, 64});
    ui::label(window, "StatisticsTitle", N_("Statistics"), {40, 470}, {400, 60}, {44, true, kGold});
    ui::iconButton(window, "StatisticsClose", "ButtonDanger", "IconClose", {270, 470}, {64, 64}, [panel] {
        panel->Close();
    }).defaultFocus = true;

    caption(window, "GamesCaption", N_("Games played"), 395);
    panel->LblGames = &value(window, "LblGames", 395);
    caption(window, "EndlessBestCaption", N_("Endless best"), 350);

    panel->LblEndlessBest = &value(window, "LblEndlessBest", 350);
    const engine::Color gold{1.0f, 0.82f, 0.25f, 1}, blue{0.45f, 0.75f, 1.0f, 1}, red{1.0f, 0.5f, 0.45f, 1};
    ui::label(window, "ChartCaptionS", N_("Score stages: stars per 500 stages"), {0, 290}, {600, 34},
              {24, true, kGold});
    caption(window, "ClearedCaptionS", N_("Stages cleared"), 252);
    panel->LblClearedS = &value(window, "LblClearedS", 252);
    panel->BarsS =
        bars(window, "BarS", (BeadListData::kStageCountS + StatisticsPanel::kBlock - 1) / StatisticsPanel::kBlock, 40,
             58, 38, gold, true);

    ui::label(window, "ChartCaptionB", N_("Bubble stages: stars per 500 stages"), {0, -20}, {600, 34},
              {24, true, kGold});
    caption(window, "ClearedCaptionB", N_("Stages cleared"), -58);
    panel->LblClearedB = &value(window, "LblClearedB", -58);
    panel->BarsB =
        bars(window, "BarB", (BeadListData::kStageCountB + StatisticsPanel::kBlock - 1) / StatisticsPanel::kBlock, -270,
             58, 38, blue, true);

    ui::label(window, "EndlessCaption", N_("Last endless scores"), {0, -320}, {600, 34}, {24, true, kGold});
    panel->EndlessPoints =
        bars(window, "EndlessScore", static_cast<int>(PlayHistory::kEndlessKept), -505, 10, 7, red, false);
    // The plot's scale: the highest score, at its top left.
    panel->LblPlotTop =
        &ui::label(window, "LblPlotTop", "", {-190, -345}, {120, 24}, {17, true, kMuted, engine::TextAlign::Left});
    panel->LblPlotTop->translated = false;
    panel->LblNoEndless = &ui::label(window, "LblNoEndless", N_("No endless game finished yet"), {0, -430}, {560, 34},
                                     {24, false, kMuted});
    parts.click.Statistics = panel;
}

}  // namespace app
