#include "app/LayerHooks.h"

#include "app/ObjectMgr.h"
#include "app/PopUPMgr.h"
#include "app/SoundMgr.h"
#include "game/BoardHooks.h"
#include "services/GameGoogleManager.h"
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

}  // namespace

void installLayerHooks() {
    static AppBoardHooks boardHooks;
    static AppStageHooks stageHooks;
    game::BoardHookSlot::install(&boardHooks);
    stages::StageHookSlot::install(&stageHooks);
}

}  // namespace app
