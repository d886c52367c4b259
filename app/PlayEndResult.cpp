#include "app/PlayEndResult.h"

#include <cstdint>

#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"
#include "persist/BeadListData.h"
#include "persist/NumberFormat.h"

namespace {

struct ResultLine {
    const char* caption;
    std::int64_t result;
    std::int64_t best;
};

ResultLine currentLine() {
    if (ClsData::G_GameMode == 3)
        return {N_("SCORE"), ClsData::G_EndlessCurrScore, ClsData::G_EndlessHCurrScore};
    const BeadListData1* record =
        BeadListData::record(BeadListData::tableForMode(ClsData::G_GameMode), ClsData::G_CurrStage);
    const bool byScore = record == nullptr || record->savekind == 1;
    const std::int64_t result = byScore ? ClsData::G_CurrScore : ClsData::G_CurrBeadClearCount;
    const std::int64_t best = record == nullptr ? result : byScore ? record->score : record->beadclearcount;
    return {byScore ? N_("SCORE") : N_("BEADS"), result, best};
}

void setText(engine::Label* label, const std::string& text) {
    if (label != nullptr) label->text = text;
}

}  // namespace

void PlayEndResult::update() {
    const ResultLine line = currentLine();
    setText(ResultCaption, line.caption);
    setText(ResultValue, stages::formatGrouped(line.result));
    setText(BestValue, stages::formatGrouped(line.best));
}
