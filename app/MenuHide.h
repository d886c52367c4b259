#pragma once
// The side-menu tab: slides the cloud-load, cloud-save, skin, account and statistics buttons out from the left edge or
// back behind it, a little on every step of a timed routine. No single instance.
#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class SceneObject;
class Sprite;
}  // namespace engine

class MenuHide : public engine::Component {
public:
    static constexpr float kSpeed = 0.3f;  // world units per second
    static constexpr double kStepSeconds = 0.02;
    static constexpr float kRestY = 15;
    static constexpr float kHiddenX = -365;
    static constexpr float kShownLoadX = -295;
    static constexpr float kShownSaveX = -225;
    static constexpr float kShownSkinX = -155;
    static constexpr float kShownAccountX = -85;
    static constexpr float kShownStatisticsX = -15;

    // Set with the scene.
    engine::SceneObject* BtnDataSave = nullptr;
    engine::SceneObject* BtnDataLoad = nullptr;
    engine::SceneObject* BtnSkinSelect = nullptr;
    engine::SceneObject* BtnAccount = nullptr;     // optional: slides with the others when set
    engine::SceneObject* BtnStatistics = nullptr;  // optional, the same

    bool bMenuLeftHide = true;
    bool IsHideWorking = false;
    engine::Sprite* _spr = nullptr;

    void start() override;
    void onPointerClick() override { MenuLeftHide(); }

    void MenuLeftHide();
    engine::Routine IELeftMenuShow();
    engine::Routine IELeftMenuHide();

private:
    void stepRight(engine::SceneObject& button, float shownX);
    void stepLeft(engine::SceneObject& button);
    void setImage(const char* name);
};
