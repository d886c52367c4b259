#include "game/BeadTemplate.h"

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BaseBead.h"
#include "game/BeadMgr.h"
#include "game/BlockColor.h"
#include "game/ClsData.h"
#include "game/ParticleShow.h"
#include "game/ScoreShow.h"

namespace game::beadtemplate {

namespace {

engine::Color beadColour(const BaseBead& bead) {
    BlockColor* table = BlockColor::GetInstance(&bead.scene());
    return table != nullptr ? table->GetColor(bead.ColorIdx()) : BlockColor::defaultColor(bead.ColorIdx());
}

// The effect template of one piece: the burst takes the colour the bead has when it pops.
Template tintedByBead(Template effectTemplate, const BaseBead& bead) {
    if (!effectTemplate) return effectTemplate;
    return [effectTemplate, &bead](engine::SceneObject& effect) {
        effectTemplate(effect);
        if (auto* burst = effect.getComponent<engine::Sprite>()) {
            // A little lighter than the bead, so the flash stands out against its neighbours.
            const engine::Color c = beadColour(bead);
            burst->tint = {0.65f * c.r + 0.35f, 0.65f * c.g + 0.35f, 0.65f * c.b + 0.35f, c.a};
        }
    };
}

}  // namespace

Template makeBeadTemplate(Template scoreTemplate, Template effectTemplate) {
    return [scoreTemplate, effectTemplate](engine::SceneObject& piece) {
        auto* sprite = piece.addComponent<engine::Sprite>(ClsData::G_Skin == 0 ? "White" : BaseBead::GetBeadSprName(0));
        sprite->size = {kBeadSize, kBeadSize};
        sprite->raycastTarget = true;  // the player presses the piece itself
        auto* bead = piece.addComponent<BaseBead>();
        bead->ScoreTemplate = scoreTemplate;
        bead->EffectTemplate = tintedByBead(effectTemplate, *bead);
    };
}

Template makeScoreTemplate() {
    return [](engine::SceneObject& score) {
        auto* show = score.addComponent<ScoreShow>();
        auto* glow = score.createChild("Spr1").addComponent<engine::Sprite>("Glow");
        glow->size = {64, 64};
        auto* burst = score.createChild("Spr2").addComponent<engine::Sprite>("Pop");
        burst->size = {44, 44};
        auto* label = score.createChild("lblscore").addComponent<engine::Label>();
        label->size = {80, 40};
        label->fontSize = 30;
        label->bold = true;
        show->Spr1 = glow;
        show->Spr2 = burst;
        show->lblscore = label;
    };
}

Template makeEffectTemplate() {
    return [](engine::SceneObject& effect) {
        auto* pop = effect.addComponent<engine::Sprite>("Pop");
        pop->size = {96, 96};
        effect.addComponent<ParticleShow>();
    };
}

BeadMgr& addBoard(engine::SceneObject& parent, const std::string& name) {
    engine::SceneObject& board = parent.createChild(name);
    auto* mgr = board.addComponent<BeadMgr>();
    mgr->cols = 10;
    mgr->rows = 10;
    mgr->BaseBeadTemplate = makeBeadTemplate(makeScoreTemplate(), makeEffectTemplate());
    return *mgr;
}

}  // namespace game::beadtemplate
