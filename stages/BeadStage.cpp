#include "stages/BeadStage.h"

#include <exception>
#include <stdexcept>

#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"
#include "stages/GameInfo2.h"
#include "stages/StageHooks.h"
#include "stages/StageSet.h"

namespace {

void setText(engine::Label* label, int value) {
    if (label != nullptr) label->text = std::to_string(value);
}

void setStar(engine::SceneObject* star, bool earned) {
    if (star == nullptr) return;
    if (auto* sprite = star->getComponent<engine::Sprite>()) sprite->spriteName = earned ? "StarOK" : "StarNon";
}

}  // namespace

bool BeadStage::playable() const {
    if (const BeadMgr* board = BeadMgr::instance) return board->layoutProblem(stagedata).empty();
    return !stagedata.empty();
}

void BeadStage::awake() {
    auto* button = object().getComponent<engine::Button>();
    if (button != nullptr && !button->onClick) button->onClick = [this] { BeadStageClick(); };
}

void BeadStage::SetDataBeadStage(int stageidx_) {
    guarded("BeadStage::SetDataBeadStage error=", [&] {
        const auto table = stages::tableOfMode(ClsData::G_GameMode);
        const BeadListData1* r = BeadListData::record(table, stageidx_);
        if (r == nullptr) throw std::out_of_range("stage index " + std::to_string(stageidx_) + " is outside the set");

        stageidx = stageidx_;
        lockflag = r->lockflag;
        const int best = ClsData::G_GameMode == gamemode::kStageS ? r->score : r->beadclearcount;
        stagescore = best;
        stagebeadclearcount = best;
        stagedata = r->beaddata;
        savevalue1 = r->savevalue;
        savevalue2 = r->savevalue2;
        savevalue3 = r->savevalue3;

        setText(LblStage, stageidx + 1);
        setText(LblScore, stagescore);
        setText(LblBeadCount, stagebeadclearcount);

        int stars = 0;
        if (lockflag)
            stars = stagescore >= savevalue3 ? 3 : stagescore >= savevalue2 ? 2 : stagescore >= savevalue1 ? 1 : 0;
        // A stage without a board that fits is shown as unavailable: no stars, the locked tile.
        if (!playable()) stars = 0;
        if (SprLock != nullptr) SprLock->setActive(!lockflag);
        if (SprHint != nullptr)
            SprHint->setActive(
                lockflag && BeadListMgr::instance != nullptr &&
                BeadListMgr::instance->History.isHinted(ClsData::G_GameMode == gamemode::kStageS, stageidx));
        setStar(SprStar1, stars >= 1);
        setStar(SprStar2, stars >= 2);
        setStar(SprStar3, stars >= 3);

        const BeadListData1* next = BeadListData::record(table, stageidx + 1);
        const bool latestOpen = lockflag && (next == nullptr || !next->lockflag);
        if (SprTile != nullptr)
            SprTile->spriteName = !lockflag || !playable() ? "StageButtonLocked"
                                  : latestOpen             ? "StageButtonCurrent"
                                                           : "StageButton";
        if (auto* button = object().getComponent<engine::Button>()) {
            button->interactable = playable();
            button->defaultFocus = latestOpen;  // the keys land on the stage to play next
        }
    });
}

void BeadStage::BeadStageClick() {
    if (ClsData::WriteLeaderBoardFlag && !lockflag) return;
    if (!playable()) return;  // no board to lay out
    ClsData::G_CurrStage = stageidx;
    // The buttons are reused for every page: the start keeps the stage of this click.
    const int stage = stageidx;
    BeadMgr* board = BeadMgr::instance;
    if (board == nullptr) {
        invoke("RunPlay", kStartDelay, [this, stage] { RunPlay(stage); });
        return;
    }
    board->SetG_StageSore();
    board->InitializeBlock(false);
    board->ScheduleStart(kStartDelay, [this, stage] { RunPlay(stage); });
}

void BeadStage::RunPlay() { RunPlay(stageidx); }

void BeadStage::RunPlay(int stage) {
    BeadMgr* board = BeadMgr::instance;
    if (board != nullptr && !board->PlayGameStartStage(stage)) return;  // the list stays
    stages::stageHooks().showPlayPanel();
    if (GameInfo2::instance != nullptr) GameInfo2::instance->SetText();
    if (ClsData::G_GameMode == gamemode::kStageS) ClsData::G_MenuLevel = menulevel::kPlayS;
    if (ClsData::G_GameMode == gamemode::kStageB) ClsData::G_MenuLevel = menulevel::kPlayB;
}
