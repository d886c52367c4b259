#pragma once
// Assembles the whole game as one scene: every panel, pop-up, widget and manager.
namespace engine {
class Scene;
}

namespace app {

// Builds the game's objects and components under the scene's canvas (nothing is started yet).
void buildGameScene(engine::Scene& scene);

}  // namespace app
