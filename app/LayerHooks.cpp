#include "app/LayerHooks.h"

#include "app/AdvertOverlay.h"
#include "app/LeaderboardPanel.h"
#include "app/ObjectMgr.h"
#include "app/PopUPMgr.h"
#include "app/SoundMgr.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "game/BoardHooks.h"
#include "services/GameGoogleManager.h"
#include "services/ServiceHooks.h"
#include "stages/BeadListMgr.h"
#include "stages/GameInfo2.h"
#include "stages/StageHooks.h"

namespace app {

namespace {

class AppBoardHooks final : public game::BoardHooks {
public:
    void playPopSound() override {
        if (SoundMgr* sound = SoundMgr::instance) sound->PlayZorbel();
    }
    void checkStageSave(int stageidx) override {
        if (BeadListMgr* stages = BeadListMgr::instance) stages->CheckStageSave(stageidx);
    }
    void stageEnd(int stageidx) override {
        if (BeadListMgr* stages = BeadListMgr::instance) stages->StageEnd(stageidx);
    }
    void setStageHScore(int stageidx) override {
        if (BeadListMgr* stages = BeadListMgr::instance) stages->SetStageHScore(stageidx);
    }
    void setTextStar() override {
        if (GameInfo2* panel = GameInfo2::instance) panel->SetTextStar();
    }
    void setPlayEndPopup(bool show) override {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->SetSprPlayEnd(show);
    }
    void countGameStart() override {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->ADCheck();
    }
};

class AppStageHooks final : public stages::StageHooks {
public:
    void showPlayPanel() override {
        if (ObjectMgr* panels = ObjectMgr::instance) {
            panels->SetObjectEnabled(ObjectMgr::kPlay, true);   // in place
            panels->SetObjectEnabled(ObjectMgr::kList, false);  // moved away
        }
    }
    void reportScore() override {
        if (GameGoogleManager* online = GameGoogleManager::instance) online->ReportScore();
    }
};

class AppServiceHooks final : public services::ServiceHooks {
public:
    void showCloudSaveLoading(bool on) override {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->SetSprCloudSaveLoadingStart(on);
    }
    void showCloudSaveMessage(const services::CloudMessage& message) override {
        if (PopUPMgr* popups = PopUPMgr::instance) {
            popups->SetCloudMessage(popups->SprCloudSaveMsg, message.title, message.text);
            popups->SetSprCloudSaveMsgStart(true);
        }
    }
    void showCloudLoadLoading(bool on) override {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->SetSprCloudLoadLoadingStart(on);
    }
    void showCloudLoadMessage(const services::CloudMessage& message) override {
        if (PopUPMgr* popups = PopUPMgr::instance) {
            popups->SetCloudMessage(popups->SprCloudLoadMsg, message.title, message.text);
            popups->SetSprCloudLoadMsgStart(true);
        }
    }
    void showVersionUpdateRequired() override {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->SetVersionUP01Select(true);
    }
    void showVersionUpdateOffer() override {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->SetVersionUP02Select(true);
    }
    void askProgressOwner() override {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->SetProgressOwnerSelect(true);
    }
    void showCopyChooser(const services::CopyChoice& choice) override {
        if (PopUPMgr* popups = PopUPMgr::instance) popups->ShowCopyChooser(choice);
    }
    void offerCloudLoad() override {
        PopUPMgr* popups = PopUPMgr::instance;
        if (popups != nullptr && popups->SprDataLoad != nullptr && !popups->SprDataLoad->activeSelf())
            popups->SetDataLoadSelect();
    }
    void returnToMenu() override {
        if (ObjectMgr* panels = ObjectMgr::instance) panels->GameMenuClick();
    }
    void refreshStarSummary() override {
        if (GameInfo2* panel = GameInfo2::instance) panel->SetTextStar();
    }
    bool reloadStageLists() override {
        BeadListMgr* stages = BeadListMgr::instance;
        if (stages == nullptr) return false;
        stages->FileBeadStageListLoad();
        return true;
    }
    void showRestoredOptions() override {
        if (SoundMgr* sound = SoundMgr::instance) sound->ShowStoredOptions();
    }
    services::LeaderboardScreen& buildLeaderboardScreen(engine::Scene& scene) override {
        return *scene.instantiate(services::buildLeaderboardPanel, scene.canvas(), "LeaderboardPanel")
                    .getComponent<services::LeaderboardPanel>();
    }
    services::AdvertScreen& buildAdvertScreen(engine::Scene& scene) override {
        return *scene.instantiate(services::buildAdvertOverlay, scene.canvas(), "AdvertOverlay")
                    .getComponent<services::AdvertOverlay>();
    }
};

}  // namespace

void installLayerHooks() {
    static AppBoardHooks boardHooks;
    static AppStageHooks stageHooks;
    static AppServiceHooks serviceHooks;
    game::BoardHookSlot::install(&boardHooks);
    stages::StageHookSlot::install(&stageHooks);
    services::ServiceHookSlot::install(&serviceHooks);
}

}  // namespace app
