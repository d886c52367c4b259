#include "app/MenuHide.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/LogMgr.h"

void MenuHide::start() { _spr = object().getComponent<engine::Sprite>(); }

void MenuHide::MenuLeftHide() {
    guarded("PopUPMgr::MenuLeftHide=", [&] {
        if (IsHideWorking) return;
        if (BtnDataLoad == nullptr || BtnDataSave == nullptr || BtnSkinSelect == nullptr)
            throw std::runtime_error("the side-menu buttons are not set");
        IsHideWorking = true;
        if (bMenuLeftHide) {
            bMenuLeftHide = false;
            startRoutine("IELeftMenuShow", IELeftMenuShow());
        } else {
            bMenuLeftHide = true;
            startRoutine("IELeftMenuHide", IELeftMenuHide());
        }
    });
}

void MenuHide::stepRight(engine::SceneObject& button, float shownX) {
    if (button.localPosition().x >= shownX)
        button.setLocalPosition(shownX, kRestY, 0);
    else
        button.translateWorld({kSpeed * scene().clock().deltaTime(), 0, 0});
}

void MenuHide::stepLeft(engine::SceneObject& button) {
    if (button.localPosition().x <= kHiddenX) {
        button.setActive(false);
        button.setLocalPosition(kHiddenX, kRestY, 0);
    } else {
        button.translateWorld({-kSpeed * scene().clock().deltaTime(), 0, 0});
    }
}

void MenuHide::setImage(const char* name) {
    if (_spr != nullptr) _spr->spriteName = name;
}

engine::Routine MenuHide::IELeftMenuShow() {
    struct Slot {
        engine::SceneObject* button;
        float shownX;
    };
    std::vector<Slot> slots = {{BtnDataLoad, kShownLoadX}, {BtnDataSave, kShownSaveX}, {BtnSkinSelect, kShownSkinX}};
    if (BtnAccount != nullptr) slots.push_back({BtnAccount, kShownAccountX});
    if (BtnStatistics != nullptr) slots.push_back({BtnStatistics, kShownStatisticsX});
    for (const Slot& s : slots) s.button->setActive(true);
    for (;;) {
        for (const Slot& s : slots) stepRight(*s.button, s.shownX);
        co_await engine::waitSeconds(kStepSeconds);
        bool arrived = true;
        for (const Slot& s : slots) arrived = arrived && s.button->localPosition().x >= s.shownX;
        if (arrived) {
            // The last step may have carried a button past its place.
            for (const Slot& s : slots) s.button->setLocalPosition(s.shownX, kRestY, 0);
            IsHideWorking = false;
            setImage("leftexit");
            co_return;
        }
    }
}

engine::Routine MenuHide::IELeftMenuHide() {
    std::vector<engine::SceneObject*> buttons = {BtnDataLoad, BtnDataSave, BtnSkinSelect};
    if (BtnAccount != nullptr) buttons.push_back(BtnAccount);
    if (BtnStatistics != nullptr) buttons.push_back(BtnStatistics);
    for (;;) {
        for (engine::SceneObject* b : buttons) stepLeft(*b);
        co_await engine::waitSeconds(kStepSeconds);
        bool arrived = true;
        for (engine::SceneObject* b : buttons) arrived = arrived && b->localPosition().x <= kHiddenX;
        if (arrived) {
            for (engine::SceneObject* b : buttons) {
                b->setActive(false);
                b->setLocalPosition(kHiddenX, kRestY, 0);
            }
            IsHideWorking = false;
            setImage("rightexit");
            co_return;
        }
    }
}
