#include "app/PopUPMgr.h"

#include "app/DailyMgr.h"
#include "rules/PlayLine.h"

#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>

#include "app/ObjectMgr.h"
#include "app/SoundMgr.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "game/SaveWriter.h"
#include "services/VideoAdMgr.h"
#include "persist/BeadListData.h"
#include "persist/NumberFormat.h"
#include "services/GameGoogleManager.h"
#include "stages/BeadListMgr.h"
#include "stages/GameInfo2.h"
#include "stages/StageSet.h"

namespace {

engine::SceneObject& required(engine::SceneObject* popup, const char* name) {
    if (popup == nullptr) throw std::runtime_error(std::string(name) + " is not set");
    return *popup;
}

void setActive(engine::SceneObject* object, bool active) {
    if (object != nullptr) object->setActive(active);
}

void placeButton(engine::SceneObject* button, float x) {
    if (button != nullptr) button->setLocalPosition(x, PopUPMgr::kButtonY, 0);
}

// Shows or hides one pop-up and mirrors the new visibility in its flag (when it has one).
void showPopup(engine::SceneObject* popup, const char* name, bool show, bool* flag) {
    required(popup, name).setActive(show);
    if (flag != nullptr) *flag = show;
}

void togglePopup(engine::SceneObject* popup, const char* name, bool* flag) {
    showPopup(popup, name, !required(popup, name).activeSelf(), flag);
}

// A game start on its way (the 0.3 s after a mode, restart or stage button) would go ahead under
// a question asked meanwhile and leave it open over the game, its answer acting on another
// screen: no question opens until the start has run.
bool gameStarting() { return BeadMgr::instance != nullptr && BeadMgr::instance->startPending(); }

void toggleQuestion(engine::SceneObject* popup, const char* name, bool* flag) {
    if (!required(popup, name).activeSelf() && gameStarting()) return;
    togglePopup(popup, name, flag);
}

void playNewScore() {
    if (SoundMgr* sound = SoundMgr::instance) sound->PlayNewScore();
}

}  // namespace

void PopUPMgr::awake() { registerInstance(this); }

void PopUPMgr::update() {
    if (instance != this) return;
    if (ClsData::G_MenuLevel == menulevel::kLogo || ClsData::G_PopUpFlag2) return;  // the logo or a loading card is up
    // One notice at a time: the next waits until the player has closed the one shown.
    if (SprDataNotice != nullptr && SprDataNotice->activeSelf()) return;
    if (ClsData::G_SaveDataUnreadable) {
        ClsData::G_SaveDataUnreadable = false;
        ShowDataNotice(kUnreadableTitle, kUnreadableMessage);
    } else if (ClsData::G_SaveFailure != game::savewriter::kNone && !ClsData::G_SaveFailureTold) {
        // Once: every later save fails the same way, and the error log has each of them.
        ClsData::G_SaveFailureTold = true;
        ShowDataNotice(kNotSavedTitle, notSavedMessage(ClsData::G_SaveFailure));
    }
}

const char* PopUPMgr::notSavedMessage(int cause) {
    switch (cause) {
        case game::savewriter::kDiskFull: return kNotSavedDiskFull;
        case game::savewriter::kNotPermitted: return kNotSavedNotPermitted;
        case game::savewriter::kFolderInTheWay: return kNotSavedFolderInTheWay;
        default: return kNotSavedOther;
    }
}

// ---- End of play and navigation

void PopUPMgr::SetSprPlayEnd(bool flag) {
    guarded("PopUPMgr::SetSprPlayEnd=", [&] {
        if (flag) {
            CheckG_StageSore();
            required(SprPlayEnd, "SprPlayEnd").setActive(true);
            ClsData::G_PopUpFlag1 = true;
        } else {
            required(SprPlayEnd, "SprPlayEnd").setActive(false);
            ClsData::G_PopUpFlag1 = false;
        }
    });
}

void PopUPMgr::CheckG_StageSore() {
    if (gamemode::isStageSet(ClsData::G_GameMode))
        checkStageEnd();
    else if (ClsData::G_GameMode == gamemode::kEndless)
        checkEndlessEnd();
    else if (ClsData::G_GameMode == gamemode::kDaily)
        checkDailyEnd();
}

// The daily board: kept and posted as the day's best when it is one, then judged like a stage
// by its targets; the standing of the day shows under the buttons once the server answers.
void PopUPMgr::checkDailyEnd() {
    DailyMgr* daily = DailyMgr::instance;
    if (daily == nullptr) return;
    const int best = daily->Results().days.count(ClsData::G_DailyDay) != 0
                         ? daily->Results().days.at(ClsData::G_DailyDay).score
                         : -1;
    const std::string line = BeadMgr::instance != nullptr ? rules::encodeLine(BeadMgr::instance->lineOfPlay()) : "";
    daily->FinishGame(ClsData::G_CurrScore, ClsData::G_CurrBeadClearCount, line);
    setActive(SprPlayEnd, true);
    setActive(SprPlayEndNext, false);
    setActive(SprPlayEndList, true);
    placeButton(SprPlayEndRestart, kFailedRestartX);
    placeButton(SprPlayEndList, kFailedListX);
    const rules::DailyBoard& board = daily->boardOf(ClsData::G_DailyDay);
    if (ClsData::G_CurrScore < board.targets[0]) {
        setMessage("Daily Failed");
    } else if (ClsData::G_CurrScore > best && best >= board.targets[0]) {
        setMessage("Daily New Score");
        playNewScore();
    } else {
        setMessage("Daily Completed");
        playNewScore();
        if (best < board.targets[0]) ShowEffect();
    }
}

void PopUPMgr::checkStageEnd() {
    setActive(SprPlayEnd, true);
    setActive(SprPlayEndList, true);
    const BeadListData1* record = BeadListData::record(stages::tableOfMode(ClsData::G_GameMode), ClsData::G_CurrStage);
    if (record == nullptr)
        throw std::out_of_range("no stage record " + std::to_string(ClsData::G_CurrStage) + " in the set of mode " +
                                std::to_string(ClsData::G_GameMode));
    const int measure = record->savekind == 1 ? ClsData::G_CurrScore : ClsData::G_CurrBeadClearCount;
    const int target = record->savevalue;
    const int before = ClsData::G_StageSore;  // the stage's best when this play began

    placeButton(SprPlayEndRestart, kRestartX);
    placeButton(SprPlayEndList, kListX);
    placeButton(SprPlayEndNext, kNextX);

    if (before >= target) {
        setActive(SprPlayEndNext, true);
        if (measure > before) {
            setMessage("Stage New Score");
            playNewScore();
        } else {
            setMessage("Select the Following");
        }
    } else if (measure < target) {
        setMessage("Stage Failed");
        setActive(SprPlayEndNext, false);
        placeButton(SprPlayEndRestart, kFailedRestartX);
        placeButton(SprPlayEndList, kFailedListX);
    } else {
        setMessage("Stage Completed");
        playNewScore();
        setActive(SprPlayEndNext, true);
        ShowEffect();
    }
}

void PopUPMgr::checkEndlessEnd() {
    setMessage("EndLess Mode End");
    setActive(SprPlayEndNext, false);
    setActive(SprPlayEndList, false);
    setActive(SprPlayEnd, true);
    placeButton(SprPlayEndRestart, 0);
    if (ClsData::G_EndlessCurrScore > ClsData::G_EndlessHCurrScore) {
        setMessage("EndLess Mode New Score");
        ClsData::G_EndlessHCurrScore = ClsData::G_EndlessCurrScore;
        playNewScore();
    }
}

void PopUPMgr::setMessage(const std::string& text) {
    if (SprPlayEndMessage != nullptr) SprPlayEndMessage->text = text;
}

void PopUPMgr::ShowEffect() { startRoutine("IEShowEffect", IEShowEffect()); }

engine::Routine PopUPMgr::IEShowEffect() {
    for (int i = 0; i < kEffectCount; ++i) {
        if (EffectTemplate && EffectParent != nullptr && SprPlayEnd != nullptr) {
            engine::SceneObject& effect = scene().instantiate(EffectTemplate, *EffectParent, "Celebration");
            effect.setWorldPosition(SprPlayEnd->worldPosition());
            effect.setLocalScale(100, 100, 100);
            effect.setLocalRotation({-90, 0, 0});
        }
        co_await engine::waitSeconds(kEffectSeconds);
    }
}

void PopUPMgr::GoToListClick() {
    if (ClsData::G_GameMode == gamemode::kEndless) return;
    if (ClsData::G_GameMode == gamemode::kDaily) {  // the daily board has no list: back to the menu
        PopupDisabled();
        if (ObjectMgr* panels = ObjectMgr::instance) panels->GameMenuClick();
        return;
    }
    BeadListMgr* stages = BeadListMgr::instance;
    if (ClsData::G_CurrStage != -1) {
        if (stages != nullptr) {
            stages->StageEnd(ClsData::G_CurrStage);
            stages->BaseListSet(ClsData::G_CurrPage, BeadListMgr::kMoveRedraw);
        }
        ClsData::G_CurrStage = -1;
    }
    if (BeadMgr* board = BeadMgr::instance) board->InitializeBlock(false);
    if (ObjectMgr* panels = ObjectMgr::instance) {
        panels->SetObjectEnabled(ObjectMgr::kList, true);
        panels->SetObjectEnabled(ObjectMgr::kPlay, false);
    }
    if (GameInfo2* texts = GameInfo2::instance) texts->SetText();
    if (ClsData::G_GameMode == gamemode::kStageS) ClsData::G_MenuLevel = menulevel::kListS;
    if (ClsData::G_GameMode == gamemode::kStageB) ClsData::G_MenuLevel = menulevel::kListB;
    PopupDisabled();
}

void PopUPMgr::PopupDisabled() {
    for (engine::SceneObject* popup : {SprPlayEnd, PanSkinSelect, SprVersionUP1, SprVersionUP2, SprDataSave,
                                       SprDataLoad, SprCloudSaveLoading, SprCloudSaveMsg, SprCloudLoadLoading,
                                       SprCloudLoadMsg, SprProgressOwner, SprGameQuit, SprPlayEsc, SprDataNotice})
        setActive(popup, false);
    // The chooser's flow waits on an answer: closing it is one.
    if (SprCopyChooser != nullptr && SprCopyChooser->activeSelf()) HideCopyChooser(true);
    // No pop-up the back key closes is open any more: the flag left set made the next press of
    // the key after an answer (Cancel, OK) a press that did nothing.
    ClsData::G_PopUpFlag1 = false;
}

void PopUPMgr::GameQuitOK() {
    // The question is answered: a quit held for its cloud save shows that save's pop-up instead.
    guarded("ClickMgr::GameQuitOK error=", [&] {
        CloseGameQuit();
        scene().requestQuit();
    });
}

bool PopUPMgr::advertDue(int stageStd, int stageCnt, float waitTime) {
    return (stageStd < stageCnt && waitTime >= 600) || (stageCnt >= 5 && waitTime >= 1200) ||
           (stageStd < 2 * stageCnt && waitTime >= 420);
}

void PopUPMgr::ADCheck() {
    if (ClsData::G_Autoflag || ClsData::G_NOAdMode) return;
    ++ClsData::G_ADStageCnt;
    if (!advertDue(ClsData::G_ADStageStd, ClsData::G_ADStageCnt, ClsData::G_AD01WaitTime)) return;
    ClsData::G_ADStageCnt = 0;
    ClsData::G_AD01WaitTime = 0;
    guarded("PopUPMgr::ADCheck=", [] {
        if (VideoAdMgr* adverts = VideoAdMgr::instance) adverts->ADShow();
    });
}

// ---- The pop-up family

void PopUPMgr::SetSkinSelect() {
    guarded("PopUPMgr::SetSkinSelect=",
            [&] { toggleQuestion(PanSkinSelect, "PanSkinSelect", &ClsData::G_PopUpFlag1); });
}

void PopUPMgr::SetSkinSelectFalse() {
    guarded("PopUPMgr::SetSkinSelectFalse=",
            [&] { showPopup(PanSkinSelect, "PanSkinSelect", false, &ClsData::G_PopUpFlag1); });
}

// The cloud-save question closes on the back key like every other question: without its flag
// the key acted on the screen behind it, left the menu and asked to quit over the open question.
void PopUPMgr::SetDataSaveSelect() {
    guarded("PopUPMgr::SetDataSaveSelect=",
            [&] { toggleQuestion(SprDataSave, "SprDataSave", &ClsData::G_PopUpFlag1); });
}

void PopUPMgr::SetDataSaveSelectFalse() {
    guarded("PopUPMgr::SetDataSaveSelectFalse=",
            [&] { showPopup(SprDataSave, "SprDataSave", false, &ClsData::G_PopUpFlag1); });
}

void PopUPMgr::SetDataLoadSelect() {
    guarded("PopUPMgr::SetDataSaveSelect=",
            [&] { toggleQuestion(SprDataLoad, "SprDataLoad", &ClsData::G_PopUpFlag1); });
}

void PopUPMgr::SetDataLoadSelectFalse() {
    guarded("PopUPMgr::SetSprDataLoadSelectFalse=",
            [&] { showPopup(SprDataLoad, "SprDataLoad", false, &ClsData::G_PopUpFlag1); });
}

// The mandatory update sets no flag: the back key must not close it (see BackKey).
void PopUPMgr::SetVersionUP01Select(bool flag) {
    guarded("PopUPMgr::SetVersionUP01Select=", [&] { showPopup(SprVersionUP1, "SprVersionUP1", flag, nullptr); });
}

void PopUPMgr::SetVersionUP02Select(bool flag) {
    guarded("PopUPMgr::SetVersionUP02Select=",
            [&] { showPopup(SprVersionUP2, "SprVersionUP2", flag, &ClsData::G_PopUpFlag1); });
}

void PopUPMgr::SetSprCloudSaveLoadingStart(bool flag) {
    guarded("PopUPMgr::SetSprCloudSaveLoadingStart=",
            [&] { showPopup(SprCloudSaveLoading, "SprCloudSaveLoading", flag, &ClsData::G_PopUpFlag2); });
}

void PopUPMgr::SetSprCloudSaveMsgStart(bool flag) {
    guarded("PopUPMgr::SetSprCloudSaveMsgStart=",
            [&] { showPopup(SprCloudSaveMsg, "SprCloudSaveMsg", flag, &ClsData::G_PopUpFlag1); });
}

void PopUPMgr::SetSprCloudLoadLoadingStart(bool flag) {
    guarded("PopUPMgr::SetSprCloudLoadLoadingStart=",
            [&] { showPopup(SprCloudLoadLoading, "SprCloudLoadLoading", flag, &ClsData::G_PopUpFlag2); });
}

void PopUPMgr::SetSprCloudLoadMsgStart(bool flag) {
    guarded("PopUPMgr::SetSprCloudLoadMsgStart=",
            [&] { showPopup(SprCloudLoadMsg, "SprCloudLoadMsg", flag, &ClsData::G_PopUpFlag1); });
}

void PopUPMgr::SetSprGameQuitStart(bool flag) {
    guarded("PopUPMgr::SetSprGameQuitStart=", [&] {
        if (flag && gameStarting()) return;
        showPopup(SprGameQuit, "SprGameQuit", flag, &ClsData::G_PopUpFlag3);
    });
}

void PopUPMgr::SetProgressOwnerSelect(bool flag) {
    guarded("PopUPMgr::SetProgressOwnerSelect=",
            [&] { showPopup(SprProgressOwner, "SprProgressOwner", flag, &ClsData::G_PopUpFlag1); });
}

namespace {

// Played time as hours, minutes and seconds ("12:05:09").
std::string playTimeText(long long ms) {
    const long long seconds = std::max(0LL, ms / 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// A save time in local time ("2027-01-04 23:15").
std::string savedAtText(long long ms) {
    const std::time_t at = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&at, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

void setFigure(engine::Label* label, const std::string& value, const char* fallback) {
    if (label == nullptr) return;
    label->translated = value.empty();
    label->text = value.empty() ? fallback : value;
}

}  // namespace

void PopUPMgr::ShowCopyChooser(const services::CopyChoice& choice) {
    guarded("PopUPMgr::ShowCopyChooser=", [&] {
        const services::CopyFigures* sides[] = {&choice.device, &choice.account};
        for (std::size_t side = 0; side < 2; ++side) {
            const services::CopyFigures& f = *sides[side];
            const std::array<engine::Label*, kCopyRows>& labels = CopyFigures[side];
            setFigure(labels[0], persist::formatGrouped(f.starsS), "");
            setFigure(labels[1], persist::formatGrouped(f.starsB), "");
            setFigure(labels[2], persist::formatGrouped(f.endlessBest), "");
            setFigure(labels[3], playTimeText(f.playedMs), "");
            setFigure(labels[4], f.savedMs > 0 ? savedAtText(f.savedMs) : "", N_("Never"));
            setFigure(labels[5], f.device, N_("Unknown device"));
        }
        showPopup(SprCopyChooser, "SprCopyChooser", true, &ClsData::G_PopUpFlag1);
    });
}

void PopUPMgr::HideCopyChooser(bool closeFlow) {
    guarded("PopUPMgr::HideCopyChooser=", [&] {
        showPopup(SprCopyChooser, "SprCopyChooser", false, &ClsData::G_PopUpFlag1);
        if (closeFlow && GameGoogleManager::instance != nullptr) GameGoogleManager::instance->CloseCopyChooser();
    });
}

void PopUPMgr::SetCloudMessage(engine::SceneObject* popup, const std::string& title, const std::string& message) {
    guarded("PopUPMgr::SetCloudMessage=", [&] {
        if (popup == nullptr) return;
        for (const auto& [name, text] : {std::pair{"Title", &title}, std::pair{"Message", &message}})
            if (engine::SceneObject* part = popup->find(name))
                if (auto* label = part->getComponent<engine::Label>()) label->text = *text;
    });
}

void PopUPMgr::ShowDataNotice(const std::string& title, const std::string& message) {
    guarded("PopUPMgr::ShowDataNotice=", [&] {
        if (SprDataNoticeTitle != nullptr) SprDataNoticeTitle->text = title;
        if (SprDataNoticeMessage != nullptr) SprDataNoticeMessage->text = message;
        showPopup(SprDataNotice, "SprDataNotice", true, &ClsData::G_PopUpFlag1);
    });
}

void PopUPMgr::SetDataNoticeFalse() {
    guarded("PopUPMgr::SetDataNoticeFalse=",
            [&] { showPopup(SprDataNotice, "SprDataNotice", false, &ClsData::G_PopUpFlag1); });
}

void PopUPMgr::CloseGameQuit() {
    guarded("PopUPMgr::SetSprGameQuitStart=", [&] {
        showPopup(SprGameQuit, "SprGameQuit", false, &ClsData::G_PopUpFlag3);
        ClsData::G_MenuLevel = menulevel::kMenu;
    });
}

bool PopUPMgr::BackKey() {
    if (SprVersionUP1 != nullptr && SprVersionUP1->activeSelf()) return true;
    if (!ClsData::G_PopUpFlag3) return false;
    CloseGameQuit();
    return true;
}
