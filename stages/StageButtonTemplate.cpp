#include "stages/StageButtonTemplate.h"

#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "stages/BeadStage.h"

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
    stage->LblStage = addLabel(tile, "LblStage", 0, 42, 40, true);
    stage->LblScore = addLabel(tile, "LblScore", 0, -8, 22, false);
    stage->LblBeadCount = addLabel(tile, "LblBeadCount", 0, -34, 18, false);
    stage->LblBeadCount->color = {1, 1, 1, 0.75f};
    stage->SprStar1 = &addSprite(tile, "SprStar1", "StarNon", -38, -62, {32, 32});
    stage->SprStar2 = &addSprite(tile, "SprStar2", "StarNon", 0, -62, {32, 32});
    stage->SprStar3 = &addSprite(tile, "SprStar3", "StarNon", 38, -62, {32, 32});
    // The lock sits over the number, drawn last so it covers it.
    stage->SprLock = &addSprite(tile, "SprLock", "Lock", 0, 20, {64, 64});
    stage->SprLock->setActive(false);
    button->onClick = [stage] { stage->BeadStageClick(); };
}

std::function<void(engine::SceneObject&)> stageButtonTemplate() { return buildStageButton; }

}  // namespace stages
