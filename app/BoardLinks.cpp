#include "game/BoardLinks.h"

#include "app/PopUPMgr.h"
#include "app/SoundMgr.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"
#include "stages/GameInfo2.h"
#include "stages/StageSet.h"

// The managers of the stage, app and sound subsystems are reached here only, through their
// single instances; each call is skipped when the instance is absent.

namespace boardlinks {

void playPopSound() {
    if (SoundMgr* sound = SoundMgr::instance) sound->PlayZorbel();
}
void checkStageSave(int stageidx) {
    if (BeadListMgr* stages = BeadListMgr::instance) stages->CheckStageSave(stageidx);
}

void stageEnd(int stageidx) {
    if (BeadListMgr* stages = BeadListMgr::instance) stages->StageEnd(stageidx);
}

void setStageHScore(int stageidx) {
    if (BeadListMgr* stages = BeadListMgr::instance) stages->SetStageHScore(stageidx);
}

void setTextStar() {
    if (GameInfo2* panel = GameInfo2::instance) panel->SetTextStar();
}
void setPlayEndPopup(bool show) {
    if (PopUPMgr* popups = PopUPMgr::instance) popups->SetSprPlayEnd(show);
}

void countGameStart() {
    if (PopUPMgr* popups = PopUPMgr::instance) popups->ADCheck();
}

namespace {

// Mode 1 plays the "S" set, mode 2 the "B" set; no other mode has stage records.
BeadListData1* recordOf(int gameMode, int stageidx) {
    if (!gamemode::isStageSet(gameMode)) return nullptr;
    return BeadListData::record(stages::tableOfMode(gameMode), stageidx);
}

}  // namespace

std::optional<StageView> stage(int gameMode, int stageidx) {
    const BeadListData1* record = recordOf(gameMode, stageidx);
    if (record == nullptr) return std::nullopt;
    StageView view;
    if (record->hasBoard()) view.beaddata = record->beaddata;
    view.score = record->score;
    view.beadclearcount = record->beadclearcount;
    view.savekind = record->savekind;
    return view;
}

bool setStageScore(int gameMode, int stageidx, int score) {
    BeadListData1* record = recordOf(gameMode, stageidx);
    if (record == nullptr) return false;
    record->score = score;
    return true;
}

bool setStageBeadClearCount(int gameMode, int stageidx, int count) {
    BeadListData1* record = recordOf(gameMode, stageidx);
    if (record == nullptr) return false;
    record->beadclearcount = count;
    return true;
}

}  // namespace boardlinks
