#pragma once
// What the board asks of the subsystems above it: the pop sound, the stage results and saves,
// the star summary and the end-of-play pop-up. The app installs its implementation at start-up
// (app/LayerHooks.cpp); until then the null one does nothing.
#include "engine/UpwardHooks.h"

namespace game {

class BoardHooks {
public:
    virtual ~BoardHooks() = default;
    virtual void playPopSound() = 0;                // SoundMgr::PlayZorbel
    virtual void checkStageSave(int stageidx) = 0;  // BeadListMgr::CheckStageSave
    virtual void stageEnd(int stageidx) = 0;        // BeadListMgr::StageEnd
    virtual void setStageHScore(int stageidx) = 0;  // BeadListMgr::SetStageHScore
    virtual void setTextStar() = 0;                 // GameInfo2::SetTextStar
    virtual void setPlayEndPopup(bool show) = 0;    // PopUPMgr::SetSprPlayEnd
    virtual void countGameStart() = 0;              // PopUPMgr::ADCheck
};

class NullBoardHooks final : public BoardHooks {
public:
    void playPopSound() override {}
    void checkStageSave(int) override {}
    void stageEnd(int) override {}
    void setStageHScore(int) override {}
    void setTextStar() override {}
    void setPlayEndPopup(bool) override {}
    void countGameStart() override {}
};

using BoardHookSlot = engine::UpwardHooks<BoardHooks, NullBoardHooks>;
inline BoardHooks& boardHooks() { return BoardHookSlot::get(); }

}  // namespace game
