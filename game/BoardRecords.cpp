/*
 * Finds stage records in the lists of BeadListData by mode and stage number, for reading and
 * writing. Reads hand out a copy, while the setters write straight into the list.
 */
#include "game/BoardRecords.h"

#include "game/ClsData.h"
#include "persist/BeadListData.h"

namespace game::boardrecords {

namespace {

// Null for a mode without stage records. The list is chosen anew on each call, so no pointer is
// kept between calls.
BeadListData1* recordOf(int gameMode, int stageidx) {
    if (!gamemode::isStageSet(gameMode)) return nullptr;
    return BeadListData::record(gameMode == gamemode::kStageS ? std::span<BeadListData1>(BeadListData::G_StageListS)
                                                              : BeadListData::G_StageListB,
                                stageidx);
}

}  // namespace

std::optional<StageView> stage(int gameMode, int stageidx) {
    const BeadListData1* record = recordOf(gameMode, stageidx);
    if (record == nullptr) return std::nullopt;
    StageView view;
    // A record without a board still yields its scores; beaddata alone stays nullopt.
    if (record->hasBoard()) view.beaddata = record->beaddata;
    view.score = record->score;
    view.beadclearcount = record->beadclearcount;
    view.savekind = record->savekind;
    return view;
}

bool setStageScore(int gameMode, int stageidx, int score) {
    BeadListData1* record = recordOf(gameMode, stageidx);
    if (record == nullptr) return false;
    // Replaces the old value without comparing, so the caller decides what is a best score.
    record->score = score;
    return true;
}

bool setStageBeadClearCount(int gameMode, int stageidx, int count) {
    BeadListData1* record = recordOf(gameMode, stageidx);
    if (record == nullptr) return false;
    record->beadclearcount = count;
    return true;
}

}  // namespace game::boardrecords
