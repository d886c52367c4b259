#include "app/PlayEndResult.h"

#include "app/DailyMgr.h"

#include <cstdint>

#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"
#include "persist/BeadListData.h"
#include "persist/NumberFormat.h"
#include "stages/StageSet.h"

namespace {

struct ResultLine {
    const char* caption;
    std::int64_t result;
    std::int64_t best;
    int stars;  // earned by this play; -1 when the mode has none
};

ResultLine currentLine() {
    if (ClsData::G_GameMode == gamemode::kEndless)
        return {N_("SCORE"), ClsData::G_EndlessCurrScore, ClsData::G_EndlessHCurrScore, -1};
    if (ClsData::G_GameMode == gamemode::kDaily && DailyMgr::instance != nullptr) {
        const DailyResults& results = DailyMgr::instance->Results();
        const auto kept = results.days.find(ClsData::G_DailyDay);
        const int best = kept == results.days.end() ? ClsData::G_CurrScore : kept->second.score;
        return {N_("SCORE"), ClsData::G_CurrScore, best,
                DailyMgr::instance->boardOf(ClsData::G_DailyDay).starsFor(ClsData::G_CurrScore)};
    }
    const BeadListData1* record = BeadListData::record(stages::tableOfMode(ClsData::G_GameMode), ClsData::G_CurrStage);
    const bool byScore = record == nullptr || record->savekind == 1;
    const std::int64_t result = byScore ? ClsData::G_CurrScore : ClsData::G_CurrBeadClearCount;
    const std::int64_t best = record == nullptr ? result : byScore ? record->score : record->beadclearcount;
    const int stars = record == nullptr ? 0 : record->starsFor(static_cast<int>(result));
    return {byScore ? N_("SCORE") : N_("BEADS"), result, best, stars};
}

void setText(engine::Label* label, const std::string& text) {
    if (label != nullptr) label->text = text;
}

}  // namespace

void PlayEndResult::update() {
    const ResultLine line = currentLine();
    setText(ResultCaption, line.caption);
    setText(ResultValue, persist::formatGrouped(line.result));
    setText(BestValue, persist::formatGrouped(line.best));
    for (int i = 0; i < static_cast<int>(Stars.size()); ++i) {
        engine::Sprite* star = Stars[static_cast<size_t>(i)];
        if (star == nullptr) continue;
        star->object().setActive(line.stars >= 0);
        star->spriteName = i < line.stars ? "StarOK" : "StarNon";
    }
    if (EndlessBadge != nullptr) EndlessBadge->setActive(line.stars < 0);
    if (Standing != nullptr) {
        const bool daily = ClsData::G_GameMode == gamemode::kDaily && DailyMgr::instance != nullptr;
        Standing->object().setActive(daily);
        if (daily) Standing->text = DailyMgr::instance->StandingText();
    }
}
