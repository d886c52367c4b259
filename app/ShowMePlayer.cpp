#include "app/ShowMePlayer.h"

#include "app/PopUPMgr.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/BoardHint.h"
#include "game/ClsData.h"
#include "persist/BeadListData.h"
#include "stages/StageSet.h"

namespace {

const BeadListData1* currentStage() {
    if (!gamemode::isStageSet(ClsData::G_GameMode)) return nullptr;
    return BeadListData::record(stages::tableOfMode(ClsData::G_GameMode), ClsData::G_CurrStage);
}

bool endPopupShown() {
    const PopUPMgr* popups = PopUPMgr::instance;
    return popups != nullptr && popups->SprPlayEnd != nullptr && popups->SprPlayEnd->activeSelf();
}

}  // namespace

void ShowMePlayer::update() {
    const BeadMgr* board = BeadMgr::instance;
    const bool showing = board != nullptr && board->Demonstrating;
    if (Bar != nullptr) Bar->setActive(showing);
    if (!showing) finished_ = false;
    if (ClearMessage != nullptr) ClearMessage->object().setActive(!showing);
    if (Caption != nullptr)
        Caption->text = finished_ ? N_("Three stars, the solver's way") : N_("The solver plays this stage");
    if (StopCaption != nullptr) StopCaption->text = finished_ ? N_("Your turn") : N_("Stop");
    if (StopIcon != nullptr) StopIcon->spriteName = finished_ ? "IconRestart" : "IconClose";
    // Decided once per game, when its end pop-up opens: the search takes a moment.
    if (board != nullptr && endPopupShown() && evaluatedGame_ != board->GameNumber) {
        evaluatedGame_ = board->GameNumber;
        offer_ = worthOffering();
    }
    if (Offer != nullptr)
        Offer->setActive(offer_ && endPopupShown() && board != nullptr && evaluatedGame_ == board->GameNumber);
}

bool ShowMePlayer::worthOffering() {
    const BeadListData1* stage = currentStage();
    if (stage == nullptr || Hint == nullptr || !stage->hasBoard() || ClsData::G_Autoflag) return false;
    const int measure = stage->savekind == 2 ? ClsData::G_CurrBeadClearCount : ClsData::G_CurrScore;
    if (measure >= stage->savevalue3) return false;
    return Hint->LineValueFromStart(stage->beaddata) >= stage->savevalue3;
}

void ShowMePlayer::ShowMe() {
    BeadMgr* board = BeadMgr::instance;
    if (board == nullptr || !offer_ || !endPopupShown()) return;
    if (PopUPMgr* popups = PopUPMgr::instance) popups->SetSprPlayEnd(false);
    offer_ = false;
    board->StartDemonstration();
    if (!board->Demonstrating) return;
    finished_ = false;
    startRoutine("IEShowMe", IEShowMe());
}

bool ShowMePlayer::Stop() {
    stopRoutine("IEShowMe");
    const bool was = BeadMgr::instance != nullptr && BeadMgr::instance->Demonstrating;
    finished_ = false;
    return was;
}

engine::Routine ShowMePlayer::IEShowMe() {
    while (true) {
        co_await engine::waitSeconds(kMoveSeconds);
        BeadMgr* board = BeadMgr::instance;
        if (board == nullptr || !board->Demonstrating || Hint == nullptr) co_return;
        if (!board->betweenMoves()) continue;
        const auto [col, row] = Hint->NextPress();
        if (col < 0 || !board->insideGrid(col, row) || board->cell(col, row).state == BeadPosData::EMPTY) {
            finished_ = true;
            co_return;
        }
        BaseBead* bead = board->BaseBeadList[static_cast<size_t>(board->cell(col, row).idx)];
        bead->HandlePress(true);
        bead->HandlePress(false);
    }
}
