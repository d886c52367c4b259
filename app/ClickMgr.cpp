#include "app/ClickMgr.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <span>
#include <string>

#include "app/AccountPanel.h"
#include "app/DailyMgr.h"
#include "app/ObjectMgr.h"
#include "app/PopUPMgr.h"
#include "app/ShowMePlayer.h"
#include "app/SoundMgr.h"
#include "app/StatisticsPanel.h"
#include "engine/AtomicFile.h"
#include "engine/Scene.h"
#include "game/BeadMgr.h"
#include "game/BoardHint.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "services/GameGoogleManager.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"
#include "stages/GameInfo2.h"

namespace {

// The shared steps of the handlers, each on its single instance when the scene has one.
void panel(int kind, bool flag) {
    if (ObjectMgr* panels = ObjectMgr::instance) panels->SetObjectEnabled(kind, flag);
}

void initializeBlock() {
    if (BeadMgr* board = BeadMgr::instance) board->InitializeBlock(false);
}

void popupDisabled() {
    if (PopUPMgr* popups = PopUPMgr::instance) popups->PopupDisabled();
}

void setText() {
    if (GameInfo2* texts = GameInfo2::instance) texts->SetText();
}

// One line per record: its score as ten digits with leading zeros.
std::string scoreLines(std::span<const BeadListData1> records) {
    std::string text;
    text.reserve(records.size() * 11);
    char line[32];
    for (const BeadListData1& record : records) {
        std::snprintf(line, sizeof line, "%010d\n", record.score);
        text += line;
    }
    return text;
}

}  // namespace

// ---- Screens and modes

void ClickMgr::GameStartClick() {
    // The stars of the saved progress are counted against the stage targets, so a start pressed
    // before the definitions are read runs once they are.
    BeadListMgr* definitions = BeadListMgr::instance;
    if (definitions != nullptr && !definitions->definitionsLoadFinished()) {
        if (!isRoutineRunning("IEGameStartWhenLoaded")) startRoutine("IEGameStartWhenLoaded", IEGameStartWhenLoaded());
        return;
    }
    ClsData::G_GameMode = gamemode::kMenu;
    ClsData::G_MenuLevel = menulevel::kMenu;
    if (BeadListMgr* stages = BeadListMgr::instance) stages->FileBeadStageListLoad();
    panel(ObjectMgr::kMenu, true);
    panel(ObjectMgr::kPlay, false);
    panel(ObjectMgr::kList, false);
    panel(ObjectMgr::kStart, false);
    if (ObjectMgr* panels = ObjectMgr::instance) panels->StopShowText();
    ClsData::G_TotStarS = BeadListData::kStageCountS * 3;
    ClsData::G_TotStarB = BeadListData::kStageCountB * 3;
    BeadMgr::FileEndLessLoad();
    if (GameInfo2* texts = GameInfo2::instance) texts->SetTextStar();
    showBanner();
}

void ClickMgr::GameMenuClick() {
    if (ObjectMgr* panels = ObjectMgr::instance) panels->GameMenuClick();
    showBanner();
}

void ClickMgr::GamePlay1Click() { chooseStageSet(gamemode::kStageS); }

void ClickMgr::GamePlay2Click() { chooseStageSet(gamemode::kStageB); }

void ClickMgr::chooseStageSet(int mode) {
    // A set whose definitions could not be read has nothing to play: say so instead of a list.
    if (const BeadListMgr* stages = BeadListMgr::instance;
        stages != nullptr && stages->definitionsLoadFinished() && !stages->definitionsReadable(mode)) {
        if (PopUPMgr* popups = PopUPMgr::instance)
            popups->ShowDataNotice(PopUPMgr::kStagesUnavailableTitle, PopUPMgr::kStagesUnavailableMessage);
        return;
    }
    ClsData::G_GameMode = mode;
    initializeBlock();
    if (BeadListMgr* stages = BeadListMgr::instance)
        stages->PageSetting(mode == gamemode::kStageS ? ClsData::G_LockStageS : ClsData::G_LockStageB);
    ClsData::G_GameStartFlag = true;
    panel(ObjectMgr::kPlay, false);
    panel(ObjectMgr::kStart, false);
    panel(ObjectMgr::kMenu, false);
    panel(ObjectMgr::kList, true);
    panel(ObjectMgr::kStarScore, true);
    ClsData::G_MenuLevel = menulevel::listOf(mode);
    GoToListLockPageClick();
}

void ClickMgr::GamePlay3Click() {
    ClsData::G_GameMode = gamemode::kEndless;
    initializeBlock();
    scheduleStart([this] { runPlay3(); });
}

void ClickMgr::GameDailyClick() {
    if (DailyMgr::instance == nullptr) return;
    ClsData::G_GameMode = gamemode::kDaily;
    ClsData::G_DailyDay = DailyMgr::instance->today();
    DailyMgr::instance->setPlayingDay(ClsData::G_DailyDay);
    initializeBlock();
    scheduleStart([this] { runDaily(); });
}

void ClickMgr::scheduleStart(std::function<void()> start) {
    if (BeadMgr* board = BeadMgr::instance) board->ScheduleStart(kStartDelay, std::move(start));
}

// ---- Play control

void ClickMgr::runPlay3() {
    guarded("ClickMgr::SetData error=", [] {
        // The board's start moves a left endless score into the best and starts at 0.
        ClsData::G_CurrStage = -1;  // the endless board is no stage: no stage texts under it
        ClsData::G_GameStartFlag = true;
        if (BeadListMgr* stages = BeadListMgr::instance) stages->BaseListSet(1, BeadListMgr::kMoveRedraw);
        panel(ObjectMgr::kPlay, true);
        panel(ObjectMgr::kStart, false);
        panel(ObjectMgr::kMenu, false);
        panel(ObjectMgr::kList, false);
        if (BeadMgr* board = BeadMgr::instance) board->PlayGameStartRandom();
        setText();
        if (GameInfo2* texts = GameInfo2::instance) texts->SetColorDisable();
        ClsData::G_MenuLevel = menulevel::kPlayEndless;
    });
}

void ClickMgr::runDaily() {
    guarded("ClickMgr::SetData error=", [] {
        BeadMgr* board = BeadMgr::instance;
        DailyMgr* daily = DailyMgr::instance;
        if (board == nullptr || daily == nullptr) return;
        ClsData::G_GameStartFlag = true;
        if (!board->PlayGameStartDaily(daily->boardOf(ClsData::G_DailyDay).digits)) return;
        panel(ObjectMgr::kPlay, true);
        panel(ObjectMgr::kStart, false);
        panel(ObjectMgr::kMenu, false);
        panel(ObjectMgr::kList, false);
        setText();
        ClsData::G_MenuLevel = menulevel::kPlayDaily;
    });
}

void ClickMgr::runPlay12() {
    guarded("ClickMgr::SetData error=", [] {
        BeadMgr* board = BeadMgr::instance;
        if (board == nullptr) return;
        board->SetG_StageSore();
        if (!board->PlayGameStartStage(ClsData::G_CurrStage)) return;
        panel(ObjectMgr::kPlay, true);
        panel(ObjectMgr::kList, false);
        setText();
    });
}

void ClickMgr::GameRestartClick() {
    const int mode = ClsData::G_GameMode;
    initializeBlock();
    popupDisabled();
    if (mode == gamemode::kEndless)
        scheduleStart([this] { runPlay3(); });
    else if (mode == gamemode::kDaily)
        scheduleStart([this] { runDaily(); });
    else
        scheduleStart([this] { runPlay12(); });
}

void ClickMgr::GoToNextStageClick() {
    // After the last stage comes the first.
    ClsData::G_CurrStage = ClsData::G_CurrStage < ClsData::G_TotStage ? ClsData::G_CurrStage + 1 : 0;
    BeadMgr* board = BeadMgr::instance;
    if (board != nullptr) board->SetG_StageSore();
    initializeBlock();
    if (board != nullptr) board->PlayGameStartStage(ClsData::G_CurrStage);
    setText();
    popupDisabled();
}

void ClickMgr::GoToListClick() {
    if (PopUPMgr* popups = PopUPMgr::instance) popups->GoToListClick();
}

void ClickMgr::GameUndoStartClick() {
    if (BeadMgr* board = BeadMgr::instance) board->UndoAllBlockColorSet();
}

void ClickMgr::GameRedoClick() {
    if (BeadMgr* board = BeadMgr::instance) board->RedoAllBlockColorSet();
}

void ClickMgr::GameHintClick() {
    if (Hint != nullptr) Hint->Show();
}

void ClickMgr::ShowMeClick() {
    if (ShowMe != nullptr) ShowMe->ShowMe();
}

void ClickMgr::ShowMeStopClick() {
    if (ShowMe != nullptr && ShowMe->Stop()) GameRestartClick();
}

void ClickMgr::PopupDisabled() { popupDisabled(); }

// ---- Stage list pages

void ClickMgr::pageMove(int code) {
    if (BeadListMgr* stages = BeadListMgr::instance) stages->BaseListSet(ClsData::G_CurrPage, code);
    setText();
}

void ClickMgr::GoToListRightClick() { pageMove(BeadListMgr::kMoveForward); }
void ClickMgr::GoToListLeftClick() { pageMove(BeadListMgr::kMoveBack); }
void ClickMgr::GoToListRightClick10() { pageMove(BeadListMgr::kMoveForward10); }
void ClickMgr::GoToListLeftClick10() { pageMove(BeadListMgr::kMoveBack10); }
void ClickMgr::GoToListEndClick() { pageMove(BeadListMgr::kMoveLast); }
void ClickMgr::GoToListFirstClick() { pageMove(BeadListMgr::kMoveFirst); }

void ClickMgr::GoToListLockPageClick() {
    if (BeadListMgr* stages = BeadListMgr::instance) stages->BaseListSetLockPage();
    setText();
}

// ---- Options and skins

void ClickMgr::SoundClick() {
    ClsData::G_SoundEffectFlag = !ClsData::G_SoundEffectFlag;
    if (ObjectMgr* panels = ObjectMgr::instance) panels->SetSoundSpr();
    if (SoundMgr* sound = SoundMgr::instance) {
        sound->ShowOptions();  // the "Sound effects" toggle shows the same flag
        sound->FileSettingSave();
    }
}

void ClickMgr::ShowSkinSelect() {
    if (PopUPMgr* popups = PopUPMgr::instance) popups->SetSkinSelect();
}

void ClickMgr::chooseSkin(int skin) {
    // Written when chosen, like every other option: waiting for the next settings write lost
    // the choice at quit when no other option changed.
    const bool changed = ClsData::G_Skin != skin;
    ClsData::G_Skin = skin;
    if (SoundMgr* sound = SoundMgr::instance; sound != nullptr && changed) sound->FileSettingSave();
    ClickSkin();
}

void ClickMgr::ClickSkin00() { chooseSkin(0); }
void ClickMgr::ClickSkin01() { chooseSkin(1); }
void ClickMgr::ClickSkin02() { chooseSkin(2); }
void ClickMgr::ClickSkin03() { chooseSkin(3); }
void ClickMgr::ClickSkin04() { chooseSkin(4); }
void ClickMgr::ClickSkin05() { chooseSkin(5); }
void ClickMgr::ClickSkin06() { chooseSkin(6); }

void ClickMgr::ClickSkin() {
    if (PopUPMgr* popups = PopUPMgr::instance) popups->SetSkinSelectFalse();
    if (BeadMgr* board = BeadMgr::instance) board->SkinApply();
}

void ClickMgr::MenuLeftHide() {}

void ClickMgr::ShowAccount() {
    if (AccountPanel* account = AccountPanel::instance) account->Show();
}

void ClickMgr::ShowStatistics() {
    if (Statistics != nullptr) Statistics->Show();
}

// ---- Online services and pop-up answers

void ClickMgr::LoadLeaderBoard() {
    if (GameGoogleManager* online = GameGoogleManager::instance) online->ShowLeaderboardUI();
}

void ClickMgr::ShowDataSave() {
    if (PopUPMgr* popups = PopUPMgr::instance) popups->SetDataSaveSelect();
}

void ClickMgr::ShowDataLoad() {
    if (PopUPMgr* popups = PopUPMgr::instance) popups->SetDataLoadSelect();
}

void ClickMgr::DataCloudSaveOK() {
    guarded("ClickMgr::DataCloudSaveOK error=", [] {
        popupDisabled();
        if (GameGoogleManager* online = GameGoogleManager::instance) online->SaveToCloudStart();
    });
}

void ClickMgr::DataCloudSaveCancel() { guarded("ClickMgr::DataCloudSaveCancel error=", popupDisabled); }

void ClickMgr::DataCloudLoadOK() {
    guarded("ClickMgr::DataCloudLoad error=", [] {
        popupDisabled();
        if (GameGoogleManager* online = GameGoogleManager::instance) online->LoadFromCloudStart();
    });
}

void ClickMgr::DataCloudLoadCancel() { guarded("ClickMgr::DataCloudLoadCancel error=", popupDisabled); }

void ClickMgr::ProgressOwnerMerge() {
    guarded("ClickMgr::ProgressOwnerMerge error=", [] {
        popupDisabled();
        if (GameGoogleManager* online = GameGoogleManager::instance) online->MergeProgressIntoAccount();
    });
}

void ClickMgr::ProgressOwnerKeepApart() {
    guarded("ClickMgr::ProgressOwnerKeepApart error=", [] {
        popupDisabled();
        if (GameGoogleManager* online = GameGoogleManager::instance) online->KeepProgressApart();
    });
}

// The chooser hides first: the choice may bring its own pop-ups (saving, a failure).
void ClickMgr::CopyChooserUseDevice() {
    guarded("ClickMgr::CopyChooserUseDevice error=", [] {
        if (PopUPMgr::instance != nullptr) PopUPMgr::instance->HideCopyChooser(false);
        if (GameGoogleManager* online = GameGoogleManager::instance) online->UseDeviceCopy();
    });
}

void ClickMgr::CopyChooserUseAccount() {
    guarded("ClickMgr::CopyChooserUseAccount error=", [] {
        if (PopUPMgr::instance != nullptr) PopUPMgr::instance->HideCopyChooser(false);
        if (GameGoogleManager* online = GameGoogleManager::instance) online->UseAccountCopy();
    });
}

void ClickMgr::CopyChooserClose() {
    guarded("ClickMgr::CopyChooserClose error=", [] {
        if (PopUPMgr::instance != nullptr) PopUPMgr::instance->HideCopyChooser(true);
    });
}

void ClickMgr::DataCloudFail() { guarded("ClickMgr::DataCloudFail error=", popupDisabled); }

void ClickMgr::AppVersionUp01OK() {
    guarded("ClickMgr::AppVersionUp01 error=", [] {
        if (GameGoogleManager* online = GameGoogleManager::instance) online->RunAppUpGrade();
        popupDisabled();
    });
}

void ClickMgr::AppVersionUp02OK() {
    guarded("ClickMgr::AppVersionUp02 error=", [] {
        if (GameGoogleManager* online = GameGoogleManager::instance) online->RunAppUpGrade();
        popupDisabled();
    });
}

void ClickMgr::AppVersionUp02Cancel() { guarded("ClickMgr::AppVersionUp02Cancel error=", popupDisabled); }

void ClickMgr::GameQuitOK() {
    // The question is answered: a quit held for its cloud save shows that save's pop-up instead.
    guarded("ClickMgr::AppVersionUp02 error=", [this] {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->CloseGameQuit();
        scene().requestQuit();
    });
}

void ClickMgr::GameQuitCancel() {
    // Back on the menu level, so the back key counts down again before it asks once more.
    guarded("ClickMgr::AppVersionUp02Cancel error=", [] {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->CloseGameQuit();
    });
}

// ---- Developer tools

void ClickMgr::AutoGameStart() {
    AutoFlag = true;
    ClsData::G_Autoflag = true;
    // Routines may share a name: a second press while the run goes on must not start a second run.
    if (!isRoutineRunning("IEAutoGameStart")) startRoutine("IEAutoGameStart", IEAutoGameStart());
}

void ClickMgr::AutoGameStop() {
    stopRoutine("IEAutoGameStart");
    AutoFlag = false;
    ClsData::G_Autoflag = false;
}

void ClickMgr::GameRandomStartClick() {
    AutoFlag = true;
    ClsData::G_Autoflag = true;
    stopRoutine("IERandomGameStart");  // one run at a time
    startRoutine("IERandomGameStart", IERandomGameStart());
}

void ClickMgr::GameTest() {
    BeadScoreTest();
    BeadCountTest();
}

void ClickMgr::BeadScoreTest() {
    guarded("BeadListMgr::BeadScoreTest error=", [] {
        engine::writeFileAtomically(ClsData::G_RootPAthpersistentDataPath + "/BeadScoreRead.icfg",
                                    scoreLines(BeadListData::G_StageListS));
    });
}

void ClickMgr::BeadCountTest() {
    guarded("BeadListMgr::BeadCountTest error=", [] {
        engine::writeFileAtomically(ClsData::G_RootPAthpersistentDataPath + "/BeadCountRead.icfg",
                                    scoreLines(BeadListData::G_StageListB));
    });
}

engine::Routine ClickMgr::IEAutoGameStart() {
    long cycles = 0;
    while (AutoFlag) {
        if (ClsData::G_CurrStage == -1 || ClsData::G_CurrStage >= ClsData::G_TotStage) {
            AutoGameStop();
            break;
        }
        initializeBlock();
        panel(ObjectMgr::kMain, true);
        setText();
        if (BeadListMgr* stages = BeadListMgr::instance) {
            stages->PageSettingFromStage(ClsData::G_CurrStage);
            stages->BaseListSet(ClsData::G_CurrPage, BeadListMgr::kMoveRedraw);
        }
        if (BeadMgr* board = BeadMgr::instance) board->AutoBeadClick();
        co_await engine::waitSeconds(kAutoPlaySeconds);
        if (++cycles > kAutoPlayCycles) AutoGameStop();
        setText();
    }
}

engine::Routine ClickMgr::IERandomGameStart() {
    long cycles = 0;
    while (AutoFlag) {
        // A random board is an endless board: under a stage it would be scored and recorded as
        // that stage, under the menu it would be a game nobody sees. Off the endless game the
        // run ends, as automatic play does without a stage, and leaves the flags to an automatic
        // play that still runs.
        if (ClsData::G_GameMode != gamemode::kEndless || ClsData::G_MenuLevel != menulevel::kPlayEndless) {
            if (!isRoutineRunning("IEAutoGameStart")) {
                AutoFlag = false;
                ClsData::G_Autoflag = false;
            }
            break;
        }
        initializeBlock();
        if (BeadMgr* board = BeadMgr::instance) board->PlayGameStartRandom();
        setText();
        co_await engine::waitSeconds(kRandomGameSeconds);
        // The run ends by itself; both flags drop so that play returns to normal afterwards.
        if (++cycles > kRandomGameCycles) {
            AutoFlag = false;
            ClsData::G_Autoflag = false;
        }
    }
}

engine::Routine ClickMgr::IEGameStartWhenLoaded() {
    BeadListMgr* definitions = BeadListMgr::instance;
    const auto loaded = [definitions] { return definitions->definitionsLoadFinished(); };
    co_await engine::waitUntil(loaded);
    GameStartClick();
}

void ClickMgr::showBanner() {
    if (GameGoogleManager* online = GameGoogleManager::instance) online->ShowBannerAd();
}
