#pragma once
// The commands of the game's buttons: the menu, the modes, starting, restarting and continuing
// games, stage-list pages, undo, skins, sound, leaderboards, version update, cloud save and load,
// quitting, and the developer tools (automatic play, random games, record dumps). No single
// instance: each handler is bound to its button by the scene.
#include <functional>

#include "engine/Component.h"
#include "engine/Routine.h"

class BoardHint;
class ShowMePlayer;
class StatisticsPanel;

class ClickMgr : public engine::Component {
public:
    static constexpr double kStartDelay = 0.3;
    static constexpr double kAutoPlaySeconds = 0.05;
    static constexpr long kAutoPlayCycles = 100000;
    static constexpr double kRandomGameSeconds = 0.25;
    static constexpr long kRandomGameCycles = 10505;

    BoardHint* Hint = nullptr;       // the play screen's hint mark
    ShowMePlayer* ShowMe = nullptr;  // the solver's demonstration of a stage
    StatisticsPanel* Statistics = nullptr;
    bool AutoFlag = false;  // automatic play is running; mirrored in ClsData::G_Autoflag

    // ---- Screens and modes
    void GameStartClick();
    void GameMenuClick();
    void GamePlay1Click();
    void GamePlay2Click();
    void GamePlay3Click();
    // Today's daily board, after the same short wait as the endless game.
    void GameDailyClick();

    // ---- Play control
    void runPlay3();
    void runDaily();
    void runPlay12();
    void GameRestartClick();
    void GoToNextStageClick();
    void GoToListClick();
    void GameUndoStartClick();
    void GameRedoClick();
    void GameHintClick();
    void ShowMeClick();
    // Ends the solver's demonstration and starts the stage again for the player.
    void ShowMeStopClick();
    void PopupDisabled();

    // ---- Stage list pages
    void GoToListRightClick();
    void GoToListLeftClick();
    void GoToListRightClick10();
    void GoToListLeftClick10();
    void GoToListEndClick();
    void GoToListFirstClick();
    void GoToListLockPageClick();

    // ---- Options and skins
    void SoundClick();
    void ShowSkinSelect();
    void ClickSkin00();
    void ClickSkin01();
    void ClickSkin02();
    void ClickSkin03();
    void ClickSkin04();
    void ClickSkin05();
    void ClickSkin06();
    void ClickSkin();
    void MenuLeftHide();
    void ShowAccount();
    void ShowStatistics();

    // ---- Online services and pop-up answers
    void LoadLeaderBoard();
    void ShowDataSave();
    void ShowDataLoad();
    void DataCloudSaveOK();
    void DataCloudSaveCancel();
    void DataCloudLoadOK();
    void DataCloudLoadCancel();
    // The question on progress of another account: merge it into the account signed in, or keep it apart.
    void ProgressOwnerMerge();
    void ProgressOwnerKeepApart();
    void CopyChooserUseDevice();
    void CopyChooserUseAccount();
    void CopyChooserClose();
    void DataCloudFail();
    void AppVersionUp01OK();
    void AppVersionUp02OK();
    void AppVersionUp02Cancel();
    void GameQuitOK();
    void GameQuitCancel();

    // ---- Developer tools
    void AutoGameStart();
    void AutoGameStop();
    void GameRandomStartClick();
    void GameTest();
    void BeadScoreTest();
    void BeadCountTest();
    engine::Routine IEAutoGameStart();
    // Starts a fresh random board every 0.25 s while AutoFlag is set.
    engine::Routine IERandomGameStart();
    // Runs the start button once the stage definitions are read.
    engine::Routine IEGameStartWhenLoaded();

private:
    // The start kStartDelay later, on the board, which drops it when the player moves on.
    void scheduleStart(std::function<void()> start);
    void pageMove(int code);
    void chooseStageSet(int mode);
    void chooseSkin(int skin);
    void showBanner();
};
