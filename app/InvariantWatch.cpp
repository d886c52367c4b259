#include "app/InvariantWatch.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/GameInfo.h"
#include "app/ObjectMgr.h"
#include "app/PopUPMgr.h"
#include "app/SoundMgr.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"
#include "stages/StageInvariants.h"

namespace {

bool inPlace(const engine::SceneObject* o) {
    return o != nullptr && o->activeInHierarchy() && o->localPosition() == ObjectMgr::kInPlace;
}

}  // namespace

void InvariantWatch::awake() {
    if (!everyFrame_) return;
    scene().setFrameEndHook(this, [this] {
        Violations found = checkNow();
        checkQuestions(found);
        checkBackSteps(found);
        if (found.empty() || suspended_ > 0) return;
        if (handler_) {
            handler_(found);
            return;
        }
        std::cerr << "lumen: invariant violated after frame " << scene().clock().frame() << ":\n" << describe(found);
        std::abort();
    });
}

std::string InvariantWatch::describe(const Violations& violations) {
    std::string text;
    for (const game::boardcheck::Violation& v : violations) text += "  " + v.text() + "\n";
    return text;
}

InvariantWatch::Violations InvariantWatch::checkNow() {
    Violations out;
    game::boardcheck::Context context;
    context.pressPending = scene().pointerHeld();
    context.frame = scene().clock().frame();
    if (const BeadMgr* board = BeadMgr::instance)
        out = board_.check(*board, context);
    else
        out = game::boardcheck::BoardWatch::checkScores();
    for (game::boardcheck::Violation& v : stages::checkStageRecords()) out.push_back(std::move(v));
    checkScreens(out);
    return out;
}

void InvariantWatch::checkScreens(Violations& out) const {
    const ObjectMgr* panels = ObjectMgr::instance;
    if (panels == nullptr) return;
    if (panels->SprSound != nullptr) {
        const std::string want = ClsData::G_SoundEffectFlag ? "Button_Common_BGM" : "Button_Common_BGM_NO";
        if (panels->SprSound->spriteName != want)
            out.push_back({"sound-button-agrees", "the header sound button shows " + panels->SprSound->spriteName +
                                                      " with sound effects " +
                                                      (ClsData::G_SoundEffectFlag ? "on" : "off")});
    }
    if (const SoundMgr* sound = SoundMgr::instance;
        sound != nullptr && sound->toggleEffect != nullptr && sound->toggleEffect->isOn() != ClsData::G_SoundEffectFlag)
        out.push_back({"sound-toggle-agrees",
                       std::string("the \"Sound effects\" toggle is ") + (sound->toggleEffect->isOn() ? "on" : "off") +
                           " with sound effects " + (ClsData::G_SoundEffectFlag ? "on" : "off")});
    // Behind the logo and the start screen the list and play panels wait in place, unseen.
    const bool startScreen = (panels->PanStart != nullptr && panels->PanStart->activeInHierarchy()) ||
                             (panels->PanLogo != nullptr && panels->PanLogo->activeInHierarchy());
    if (startScreen) return;
    const int inView =
        (inPlace(panels->PanMenu) ? 1 : 0) + (inPlace(panels->PanList) ? 1 : 0) + (inPlace(panels->PanPlay) ? 1 : 0);
    if (inView > 1)
        out.push_back({"one-panel-in-view",
                       std::string("in view at once:") + (inPlace(panels->PanMenu) ? " menu" : "") +
                           (inPlace(panels->PanList) ? " list" : "") + (inPlace(panels->PanPlay) ? " play" : "")});
    if (const PopUPMgr* popups = PopUPMgr::instance; popups != nullptr && popups->SprPlayEnd != nullptr &&
                                                     popups->SprPlayEnd->activeInHierarchy() &&
                                                     !inPlace(panels->PanPlay))
        out.push_back({"end-card-over-play", "the end-of-play card is open with the play panel out of view"});
}

// A question answers for the screen it was asked on: when that screen changes under it, the
// answer would act on another one (a back key that left the question open did this). A question
// asked over the logo (an offer at start-up) is the start screen's, which the logo gives way to.
void InvariantWatch::checkQuestions(Violations& out) {
    const int level = ClsData::G_MenuLevel == menulevel::kLogo ? menulevel::kMenu : ClsData::G_MenuLevel;
    const PopUPMgr* popups = PopUPMgr::instance;
    if (popups == nullptr) return;
    const std::array<const engine::SceneObject*, kQuestions> questions{
        popups->SprDataSave, popups->SprDataLoad,     popups->PanSkinSelect,
        popups->SprGameQuit, popups->SprCloudSaveMsg, popups->SprCloudLoadMsg};
    for (std::size_t i = 0; i < kQuestions; ++i) {
        const engine::SceneObject* q = questions[i];
        if (q == nullptr || !q->activeInHierarchy()) {
            askedOnLevel_[i] = -1;
        } else if (askedOnLevel_[i] < 0) {
            askedOnLevel_[i] = level;
        } else if (askedOnLevel_[i] != level) {
            out.push_back({"question-over-its-screen", q->name() + " asked at menu level " +
                                                           std::to_string(askedOnLevel_[i]) +
                                                           " is still open at menu level " + std::to_string(level)});
            askedOnLevel_[i] = level;  // told once
        }
    }
}

// However long the back key is held, one press is one step back: never more steps than presses.
void InvariantWatch::checkBackSteps(Violations& out) {
    // Found once: the scene's components live as long as the scene.
    if (gameInfo_ == nullptr) gameInfo_ = scene().root().getComponentInChildren<GameInfo>();
    const GameInfo* info = gameInfo_;
    if (info == nullptr) return;
    const long long extra = info->backSteps() - scene().input().backKeyPresses();
    if (extra > extraBackStepsTold_) {
        out.push_back({"one-back-step-per-press", std::to_string(info->backSteps()) + " back steps for " +
                                                      std::to_string(scene().input().backKeyPresses()) +
                                                      " presses of the back key"});
        extraBackStepsTold_ = extra;
    }
}
