#pragma once
// Every pop-up of the game: the end-of-play card with its message and three buttons, the skin
// choice, the cloud questions, progress and result cards, the two version-update cards and the
// quit question. Chooses the end-of-play message, plays the stage-clear celebration, returns from
// a stage to its list, closes every pop-up at once and paces the full-screen adverts. One instance.
#include <array>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Translation.h"
#include "engine/SingleInstance.h"
#include "services/ServiceHooks.h"

namespace engine {
class SceneObject;
class Sprite;
class Label;
}  // namespace engine

class PopUPMgr : public engine::Component, public engine::SingleInstance<PopUPMgr> {
public:
    using Template = std::function<void(engine::SceneObject&)>;

    // End-of-play button rows: local x of restart, list and next (y is kButtonY).
    static constexpr float kButtonY = -15;
    static constexpr float kRestartX = -125, kListX = 0, kNextX = 125;
    static constexpr float kFailedRestartX = -80, kFailedListX = 80;
    static constexpr double kEffectSeconds = 1.1;
    static constexpr int kEffectCount = 3;

    // Set with the scene.
    engine::SceneObject* SprPlayEnd = nullptr;
    engine::SceneObject* SprPlayEndNext = nullptr;
    engine::SceneObject* SprPlayEndList = nullptr;
    engine::SceneObject* SprPlayEndRestart = nullptr;
    engine::Label* SprPlayEndMessage = nullptr;
    engine::Label* SprPlayEndStanding = nullptr;  // the daily board's rank of the day, under the buttons
    engine::SceneObject* PanSkinSelect = nullptr;
    engine::SceneObject* SprVersionUP1 = nullptr;
    engine::SceneObject* SprVersionUP2 = nullptr;
    engine::SceneObject* SprDataSave = nullptr;
    engine::SceneObject* SprDataLoad = nullptr;
    engine::SceneObject* SprCloudSaveLoading = nullptr;
    engine::SceneObject* SprCloudSaveMsg = nullptr;
    engine::SceneObject* SprCloudLoadLoading = nullptr;
    engine::SceneObject* SprCloudLoadMsg = nullptr;
    engine::SceneObject* SprProgressOwner = nullptr;  // merge this progress into the account, or keep it apart
    engine::SceneObject* SprCopyChooser = nullptr;    // this device's progress or the account's, side by side
    // Its figures: [0] this device's, [1] the account's, by row of kCopyRows.
    static constexpr int kCopyRows = 6;
    std::array<std::array<engine::Label*, kCopyRows>, 2> CopyFigures{};
    engine::SceneObject* SprGameQuit = nullptr;
    engine::SceneObject* SprPlayEsc = nullptr;
    engine::SceneObject* SprDataNotice = nullptr;  // a notice about the player's data
    engine::Label* SprDataNoticeTitle = nullptr;
    engine::Label* SprDataNoticeMessage = nullptr;
    engine::SceneObject* EffectParent = nullptr;
    Template EffectTemplate;

    // Declared and not used by any operation.
    engine::SceneObject* PanMatch = nullptr;
    engine::SceneObject* BtnDataSave = nullptr;
    engine::SceneObject* BtnDataLoad = nullptr;
    engine::SceneObject* BtnSkinSelect = nullptr;
    engine::SceneObject* BtnLeftMenuHide = nullptr;
    engine::Sprite* _SprLeftMenuHide = nullptr;
    float AdTime1 = -1;
    float AdTime2 = -1;
    int intADCount = 0;
    bool IsHideWorking = false;

    void awake() override;
    // Tells the player, once the logo has gone, that saved progress could not be read, and (once
    // a process) that progress cannot be saved and why.
    void update() override;

    // ---- End of play and navigation
    void SetSprPlayEnd(bool flag);
    void CheckG_StageSore();
    void ShowEffect();
    engine::Routine IEShowEffect();
    void GoToListClick();
    void PopupDisabled();
    void GameQuitOK();
    void ADCheck();

    // ---- The pop-up family
    void SetSkinSelect();
    void SetSkinSelectFalse();
    void SetDataSaveSelect();
    void SetDataSaveSelectFalse();
    void SetDataLoadSelect();
    void SetDataLoadSelectFalse();
    void SetVersionUP01Select(bool flag);
    void SetVersionUP02Select(bool flag);
    void SetSprCloudSaveLoadingStart(bool flag);
    void SetSprCloudSaveMsgStart(bool flag);
    void SetSprCloudLoadLoadingStart(bool flag);
    void SetSprCloudLoadMsgStart(bool flag);
    void SetProgressOwnerSelect(bool flag);
    void ShowCopyChooser(const services::CopyChoice& choice);
    // Hides the chooser; with closeFlow, the flow waiting on it ends with nothing changed.
    void HideCopyChooser(bool closeFlow);
    // The title and text a cloud message pop-up shows next (source texts, drawn translated).
    void SetCloudMessage(engine::SceneObject* popup, const std::string& title, const std::string& message);
    void SetSprGameQuitStart(bool flag);
    // The data notice with its texts; the back key or its button closes it.
    void ShowDataNotice(const std::string& title, const std::string& message);
    void SetDataNoticeFalse();

    static constexpr const char* kUnreadableTitle = N_("Progress Not Read");
    static constexpr const char* kUnreadableMessage =
        N_("Some saved progress could not be read. The damaged file was kept in the game's data folder.");
    static constexpr const char* kNotSavedTitle = N_("Progress Not Saved");
    static constexpr const char* kNotSavedDiskFull = N_(
        "The disk is full, so your progress could not be saved. Free some space, or what you play now is lost when the game closes.");
    static constexpr const char* kNotSavedNotPermitted = N_(
        "The game may not write to its data folder, so your progress could not be saved. Until that is fixed, what you play now is lost when the game closes.");
    static constexpr const char* kNotSavedFolderInTheWay = N_(
        "A folder stands where a save file belongs in the game's data folder, so your progress could not be saved. Until it is moved, what you play now is lost when the game closes.");
    static constexpr const char* kNotSavedOther = N_(
        "The game's data folder could not be written to, so your progress could not be saved. What you play now may be lost when the game closes.");
    // The text that tells why, for a game::savewriter::Cause.
    static const char* notSavedMessage(int cause);
    static constexpr const char* kStagesUnavailableTitle = N_("Stages Unavailable");
    static constexpr const char* kStagesUnavailableMessage =
        N_("The stages of this set could not be read. Please reinstall the game.");
    // Closes the quit question and returns to the menu level.
    void CloseGameQuit();
    // The back key's say over the pop-ups that answer it themselves: true when it was used here.
    // The mandatory update has only its update answer, so the key does nothing there; with the
    // quit question open the key closes it.
    bool BackKey();

    // Whether a full-screen advert is due for these counters (the rules of ADCheck).
    static bool advertDue(int stageStd, int stageCnt, float waitTime);

private:
    void checkStageEnd();
    void checkEndlessEnd();
    void checkDailyEnd();
    void setMessage(const std::string& text);
};
