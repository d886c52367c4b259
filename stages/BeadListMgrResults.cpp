// Stage results: stars during play, the first pass that opens the next stage, best results.
#include "game/BeadMgr.h"
#include "game/ClsData.h"
#include "rules/PlayLine.h"
#include "stages/BeadListMgr.h"
#include "stages/StageLines.h"
#include "stages/GameInfo2.h"
#include "stages/StageSet.h"

namespace {

void refreshStarText() {
    if (GameInfo2::instance != nullptr) GameInfo2::instance->SetTextStar();
}

}  // namespace

namespace {

// The solver's line shown on the board is never the player's result.
bool solverShowing() { return BeadMgr::instance != nullptr && BeadMgr::instance->Demonstrating; }

}  // namespace

void BeadListMgr::CheckStageSave(int cstageidx) {
    if (solverShowing()) return;
    if (ClsData::G_GameMode == gamemode::kStageS) {
        CheckStarCntS(cstageidx);
        CheckStageSaveS(cstageidx);
    } else if (ClsData::G_GameMode == gamemode::kStageB) {
        CheckStarCntB(cstageidx);
        CheckStageSaveB(cstageidx);
    }
}

void BeadListMgr::CheckStarCntS(int cstageidx) { checkStarCnt(stages::StageSet::S(), cstageidx); }
void BeadListMgr::CheckStarCntB(int cstageidx) { checkStarCnt(stages::StageSet::B(), cstageidx); }
void BeadListMgr::CheckStageSaveS(int cstageidx) { checkStageSave(stages::StageSet::S(), cstageidx); }
void BeadListMgr::CheckStageSaveB(int cstageidx) { checkStageSave(stages::StageSet::B(), cstageidx); }

void BeadListMgr::checkStarCnt(const stages::StageSet& set, int cstageidx) {
    if (cstageidx > ClsData::G_TotStage) return;
    BeadListData1* r = set.record(cstageidx);
    if (r == nullptr) return;
    const int old = r->starcnt;
    if (old >= 3) return;
    if (r->savekind != set.ownKind) {
        refreshStarText();
        return;
    }
    const int earned = r->starsFor(set.currMeasure);
    if (earned > old) {
        r->starcnt = earned;
        stages::addToTotal(set.currStar, earned - old);
        refreshStarText();
    } else if (old == 0) {
        refreshStarText();
    }
}

void BeadListMgr::checkStageSave(const stages::StageSet& set, int cstageidx) {
    BeadListData1* r = set.record(cstageidx);
    if (r == nullptr) return;
    BeadListData1* next = cstageidx < ClsData::G_TotStage ? set.record(cstageidx + 1) : nullptr;
    if (next != nullptr && next->lockflag) return;  // passed before
    const int measure = r->savekind == 1 ? ClsData::G_CurrScore : ClsData::G_CurrBeadClearCount;
    if (measure < r->savevalue) return;
    set.lockStage = cstageidx + 1;
    if (next != nullptr) {
        next->lockflag = true;
        StageEnd(cstageidx);
    }
}

void BeadListMgr::recordGameEnd(int mode) {
    const BeadMgr* board = BeadMgr::instance;
    if (board == nullptr || ClsData::G_Autoflag || !board->inPlay() || board->AllFindMatchBead() ||
        board->GameNumber == countedGame_)
        return;
    countedGame_ = board->GameNumber;
    History.countGame();
    if (mode == gamemode::kEndless) History.addEndlessScore(ClsData::G_EndlessCurrScore);
    SaveHistory();
}

void BeadListMgr::StageEnd(int cstageidx) {
    if (solverShowing()) return;
    const int mode = ClsData::G_GameMode;
    recordGameEnd(mode);
    if (!gamemode::isStageSet(mode)) return;
    const stages::StageSet set = mode == gamemode::kStageS ? stages::StageSet::S() : stages::StageSet::B();
    BeadListData1* r = set.record(cstageidx);
    if (r == nullptr) return;
    int& best = r->*set.best;
    if (best < set.currMeasure) {
        stages::addToTotal(set.totMeasure, static_cast<long long>(set.currMeasure) - best);
        best = set.currMeasure;
        // The stage list tells a best reached with a hint from one the player found alone.
        const bool helped = BeadMgr::instance != nullptr && BeadMgr::instance->HintUsed;
        if (History.setHinted(mode == gamemode::kStageS, cstageidx, helped)) SaveHistory();
        keepBestLine(mode == gamemode::kStageS, *r);
    }
    FileBeadStageListSave(cstageidx);
}

// The board's line of play goes with the new best when it reaches it on this stage's board (a
// best reached some other way, or no board, leaves the stage without a line: nothing to prove it).
void BeadListMgr::keepBestLine(bool setS, BeadListData1& record) {
    const stages::StageSet set = setS ? stages::StageSet::S() : stages::StageSet::B();
    record.bestline = BeadMgr::instance != nullptr ? rules::encodeLine(BeadMgr::instance->lineOfPlay()) : "";
    if (!stages::lineProvesBest(set, record)) record.bestline.clear();
    stages::saveStageLines(setS, "BeadListMgr::StageLineSave error=");
}

void BeadListMgr::SetStageHScore(int stageidx) {
    const int mode = ClsData::G_GameMode;
    if (gamemode::isStageSet(mode)) {
        const stages::StageSet set = mode == gamemode::kStageS ? stages::StageSet::S() : stages::StageSet::B();
        if (const BeadListData1* r = set.record(stageidx)) {
            ClsData::G_HCurrScore = r->score;
            ClsData::G_HCurrBeadClearCount = r->beadclearcount;
        }
    }
    if (GameInfo2::instance != nullptr) GameInfo2::instance->SetText();
}

bool BeadListMgr::_lockflag(int cidx) const {
    const BeadListData1* r = BeadListData::record(stages::tableOfMode(ClsData::G_GameMode), cidx);
    return r != nullptr && r->lockflag;
}
