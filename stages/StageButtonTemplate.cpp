#include "stages/StageButtonTemplate.h"

#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "stages/BeadStage.h"
#include "stages/StageTileLook.h"

namespace stages {

namespace {

engine::Label* addLabel(engine::SceneObject& parent, const char* name, float x, float y, float fontSize, bool bold) {
    engine::SceneObject& o = parent.createChild(name);
    o.setLocalPosition(x, y);
    auto* label = o.addComponent<engine::Label>();
    label->size = {130, fontSize + 8};
    label->fontSize = fontSize;
    label->bold = bold;
    return label;
}

engine::SceneObject& addSprite(engine::SceneObject& parent, const char* name, const char* sprite, float x, float y,
                               engine::Vec2 size) {
    engine::SceneObject& o = parent.createChild(name);
    o.setLocalPosition(x, y);
    o.addComponent<engine::Sprite>(sprite)->size = size;
    return o;
}

}  // namespace

void buildStageButton(engine::SceneObject& tile) {
    auto* back = tile.addComponent<engine::Sprite>("StageButton");
    back->size = {140, 160};
    auto* button = tile.addComponent<engine::Button>();
    button->size = {140, 160};

    auto* stage = tile.addComponent<BeadStage>();
    stage->SprTile = back;
    stage->LblStage = addLabel(tile, "LblStage", 0, 30, 44, true);
    // The tile's face spans about y = +70 .. -60; the results and stars stay inside it.
    engine::SceneObject& results = tile.createChild("Results");
    stage->LblScore = addLabel(results, "LblScore", 0, -10, 24, true);
    stage->LblScore->color = {1, 0.95f, 0.8f, 1};
    // The bead count holds the same best result as the score line, so it is kept but not shown.
    stage->LblBeadCount = addLabel(results, "LblBeadCount", 0, -10, 18, false);
    stage->LblBeadCount->object().setActive(false);
    stage->SprStar1 = &addSprite(results, "SprStar1", "StarNon", -34, -40, {30, 30});
    stage->SprStar2 = &addSprite(results, "SprStar2", "StarNon", 0, -37, {32, 32});
    stage->SprStar3 = &addSprite(results, "SprStar3", "StarNon", 34, -40, {30, 30});
    stage->SprHint = &addSprite(results, "SprHint", "IconHint", 50, 56, {30, 30});
    stage->SprHint->getComponent<engine::Sprite>()->tint = {1, 0.86f, 0.3f, 1};
    stage->SprHint->setActive(false);
    stage->SprLock = &addSprite(tile, "SprLock", "Lock", 0, -6, {60, 60});
    stage->SprLock->setActive(false);
    button->onClick = [stage] { stage->BeadStageClick(); };

    auto* look = tile.addComponent<StageTileLook>();
    look->Lock = stage->SprLock;
    look->Number = stage->LblStage;
    look->Results = &results;
}

std::function<void(engine::SceneObject&)> stageButtonTemplate() { return buildStageButton; }

}  // namespace stages
