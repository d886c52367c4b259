#include "app/LayerHooks.h"

#include "app/PopUPMgr.h"
#include "app/SoundMgr.h"
#include "game/BoardHooks.h"
#include "stages/BeadListMgr.h"
#include "stages/GameInfo2.h"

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

}  // namespace

void installLayerHooks() {
    static AppBoardHooks board;
    game::BoardHookSlot::install(&board);
}

}  // namespace app
