#include "app/PlayInfoLayout.h"

#include "app/ObjectMgr.h"
#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"

namespace {

struct CardLayout {
    float height;
    float topRowY;
    const char* stageCaption;
};

constexpr CardLayout kStagesCard{118, 0, N_("STAGE")};
constexpr CardLayout kEndlessCard{148, -18, N_("MODE")};

bool starRowHidden() {
    const ObjectMgr* panels = ObjectMgr::instance;
    return panels != nullptr && panels->PanStarScore != nullptr && !panels->PanStarScore->activeSelf();
}

}  // namespace

void PlayInfoLayout::start() { update(); }

void PlayInfoLayout::update() {
    const bool endless = starRowHidden();
    if (static_cast<int>(endless) != shownEndless_) apply(endless);
}

void PlayInfoLayout::apply(bool endless) {
    shownEndless_ = static_cast<int>(endless);
    const CardLayout& layout = endless ? kEndlessCard : kStagesCard;
    object().setLocalPosition(0, endless ? endlessY : stagesY);
    if (Background != nullptr) Background->size = {704, layout.height};
    if (TopRow != nullptr) TopRow->setLocalPosition(0, layout.topRowY);
    if (StageCaption != nullptr) StageCaption->text = layout.stageCaption;
}
