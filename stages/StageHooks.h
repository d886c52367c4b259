#pragma once
// What the stages ask of the app flow and the online services above them. The app installs its
// implementation at start-up (app/LayerHooks.cpp); until then the null one does nothing.
#include "engine/UpwardHooks.h"

namespace stages {

class StageHooks {
public:
    virtual ~StageHooks() = default;
    virtual void showPlayPanel() = 0;  // ObjectMgr::SetObjectEnabled: play panel in place, list panel moved away
    virtual void reportScore() = 0;    // GameGoogleManager::ReportScore
};

class NullStageHooks final : public StageHooks {
public:
    void showPlayPanel() override {}
    void reportScore() override {}
};

using StageHookSlot = engine::UpwardHooks<StageHooks, NullStageHooks>;
inline StageHooks& stageHooks() { return StageHookSlot::get(); }

}  // namespace stages
