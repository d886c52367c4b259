#include "app/ObjectMgr.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "stages/GameInfo2.h"

namespace {

engine::SceneObject& required(engine::SceneObject* panel, const char* name) {
    if (panel == nullptr) throw std::runtime_error(std::string(name) + " is not set");
    return *panel;
}

// Kinds 2 to 4 stay shown once shown: switching them off only moves them out of view.
void placeOrPark(engine::SceneObject& panel, bool flag) {
    if (flag) {
        panel.setActive(true);
        panel.setLocalPosition(ObjectMgr::kInPlace);
    } else {
        panel.setLocalPosition(ObjectMgr::kOutOfView);
    }
}

}  // namespace

void ObjectMgr::awake() { registerInstance(this); }

void ObjectMgr::start() {
    if (ClsData::WriteLeaderBoardFlag) return;
    if (PanTest != nullptr) PanTest->setActive(true);
    if (Lbltest != nullptr) Lbltest->text = "LeaderBoard NO Write";
}

void ObjectMgr::SetObjectEnabled(int kind, bool flag) {
    guarded("ObjectMgr::SetObjectEnabled=", [&] { setKind(kind, flag); });
}

void ObjectMgr::setKind(int kind, bool flag) {
    switch (kind) {
        case kStart: required(PanStart, "PanStart").setActive(flag); break;
        case kMain: required(PanMain, "PanMain").setActive(flag); break;
        case kList: placeOrPark(required(PanList, "PanList"), flag); break;
        case kPlay: placeOrPark(required(PanPlay, "PanPlay"), flag); break;
        case kMenu: placeOrPark(required(PanMenu, "PanMenu"), flag); break;
        case kLogo: required(PanLogo, "PanLogo").setActive(flag); break;
        case kStarScore:
            if (GameInfo2* texts = GameInfo2::instance) texts->SetTextStar();
            required(PanStarScore, "PanStarScore").setActive(flag);
            break;
        default: break;
    }
}

bool ObjectMgr::fitFor(double ratio, Fit& out) {
    // Each band is closed below and open above.
    struct Band {
        double from, to;
        float scale;
        float mainY;
    };
    static constexpr Band kBands[] = {
        {1.85, 1.95, 0.95f, 70}, {1.95, 2.025, 0.975f, 80}, {2.025, 2.1, 0.9f, 90},
        {2.1, 2.2, 0.875f, 100}, {2.2, 2.3, 0.85f, 110},
    };
    for (const Band& band : kBands) {
        if (ratio >= band.from && ratio < band.to) {
            out = {band.scale, {0, band.mainY, 0}};
            return true;
        }
    }
    return false;
}

void ObjectMgr::ScreenSet(double ratio) {
    Fit fit{};
    if (!fitFor(ratio, fit)) return;
    for (engine::SceneObject* panel : {PanLogo, PanStart, PanMain})
        if (panel != nullptr) panel->setLocalScale(fit.scale, fit.scale, 1);
    if (PanMain != nullptr) PanMain->setLocalPosition(fit.mainPosition);
}

void ObjectMgr::StartShowText() {
    if (PanStartText != nullptr) PanStartText->setActive(false);
    startRoutine("ShowReady", ShowReady());
}

engine::Routine ObjectMgr::ShowReady() {
    for (;;) {
        if (PanStartText != nullptr) PanStartText->setActive(true);
        co_await engine::waitSeconds(kBlinkSeconds);
        if (PanStartText != nullptr) PanStartText->setActive(false);
        co_await engine::waitSeconds(kBlinkSeconds);
    }
}

void ObjectMgr::StopShowText() {
    if (PanStartText != nullptr) PanStartText->setActive(false);
    stopRoutine("ShowReady");
}

void ObjectMgr::SetSoundSpr() {
    guarded("ObjectMgr::SetSoundSpr=", [&] {
        if (SprSound == nullptr) throw std::runtime_error("SprSound is not set");
        SprSound->spriteName = ClsData::G_SoundEffectFlag ? "Button_Common_BGM" : "Button_Common_BGM_NO";
    });
}

void ObjectMgr::GameMenuClick() {
    ClsData::G_GameMode = gamemode::kMenu;
    ClsData::G_MenuLevel = menulevel::kMenu;
    if (BeadMgr* board = BeadMgr::instance) board->InitializeBlock(false);
    SetObjectEnabled(kMenu, true);
    SetObjectEnabled(kPlay, false);
    SetObjectEnabled(kList, false);
    SetObjectEnabled(kStart, false);
    SetObjectEnabled(kStarScore, false);
}
