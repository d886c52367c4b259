#pragma once
// Script commands of the game beyond the runner's own (board presses, screenshots, service faults).
namespace engine {
class Scene;
class ScriptRunner;
}  // namespace engine

namespace app {

void addGameCommands(engine::ScriptRunner& runner, engine::Scene& scene);

}  // namespace app
