#pragma once
// What the builders of the screens share: the scene and the components their widgets feed.
#include <functional>

class ObjectMgr;
class PopUPMgr;
class ClickMgr;
class SoundMgr;
class GameInfo;
class GameInfo2;

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace app {

struct SceneParts {
    engine::Scene& scene;
    ObjectMgr& objects;
    PopUPMgr& popups;
    ClickMgr& click;
    SoundMgr& sound;
    GameInfo& info;
    GameInfo2& texts;
};

// Canvas layout: the top strip is left to the advert banner; the list, play and menu panels sit
// 150 units low in the main panel, so their own y is the canvas y plus kPanelDrop.
inline constexpr float kPanelDrop = 150;
inline constexpr float kHeaderY = 488;
inline constexpr float kStarRowY = 400;
inline constexpr float kDevRowY = -620;

// A click handler of ClickMgr as a button's click.
std::function<void()> command(ClickMgr& click, void (ClickMgr::*handler)());

// Screens, each built under its parent in drawing order.
void buildLogoPanel(SceneParts& parts, engine::SceneObject& canvas);
void buildStartPanel(SceneParts& parts, engine::SceneObject& canvas);
void buildMainPanel(SceneParts& parts, engine::SceneObject& canvas);
void buildPopups(SceneParts& parts, engine::SceneObject& canvas);
void buildDeveloperPanels(SceneParts& parts, engine::SceneObject& canvas);
void buildTestBanner(SceneParts& parts, engine::SceneObject& canvas);

}  // namespace app
