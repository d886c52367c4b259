#include "app/GameScene.h"

#include "engine/Scene.h"
#include "game/LogMgr.h"

namespace app {

void buildGameScene(engine::Scene& scene) {
    engine::SceneObject& managers = scene.canvas().createChild("Managers");
    managers.createChild("LogMgr").addComponent<LogMgr>();
}

}  // namespace app
