#pragma once
// The panel switcher: shows, hides and moves the screens, fits them to tall screens, blinks the
// start text, shows the sound button's state and returns to the menu panel. One instance.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/SingleInstance.h"

namespace engine {
class SceneObject;
class Sprite;
class Label;
}  // namespace engine

class ObjectMgr : public engine::Component, public engine::SingleInstance<ObjectMgr> {
public:
    // Panel kinds of SetObjectEnabled.
    static constexpr int kStart = 0;
    static constexpr int kMain = 1;
    static constexpr int kList = 2;
    static constexpr int kPlay = 3;
    static constexpr int kMenu = 4;
    static constexpr int kLogo = 5;
    static constexpr int kStarScore = 6;

    // Where the list, play and menu panels sit in view, and where they wait out of view.
    static constexpr engine::Vec3 kInPlace{0, -150, 0};
    static constexpr engine::Vec3 kOutOfView{-2000, 465, 0};
    static constexpr double kBlinkSeconds = 0.7;

    // Set with the scene.
    engine::SceneObject* PanLogo = nullptr;
    engine::SceneObject* PanStart = nullptr;
    engine::SceneObject* PanMain = nullptr;
    engine::SceneObject* PanList = nullptr;
    engine::SceneObject* PanPlay = nullptr;
    engine::SceneObject* PanMenu = nullptr;
    engine::SceneObject* PanStartText = nullptr;
    engine::SceneObject* PanStarScore = nullptr;
    engine::Sprite* SprSound = nullptr;
    engine::SceneObject* PanTest = nullptr;
    engine::Label* Lbltest = nullptr;

    void awake() override;
    void start() override;

    void SetObjectEnabled(int kind, bool flag);
    void ScreenSet(double ratio);
    void StartShowText();
    void StopShowText();
    engine::Routine ShowReady();
    void SetSoundSpr();
    void GameMenuClick();

    // The band of ScreenSet: false for a ratio that leaves the panels as they are.
    struct Fit {
        float scale;
        engine::Vec3 mainPosition;
    };
    static bool fitFor(double ratio, Fit& out);

private:
    void setKind(int kind, bool flag);
};
