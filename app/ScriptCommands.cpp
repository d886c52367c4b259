#include "app/ScriptCommands.h"

#include "engine/Scene.h"
#include "engine/headless/ScriptRunner.h"

namespace app {

void addGameCommands(engine::ScriptRunner& runner, engine::Scene& scene) {
    (void)runner;
    (void)scene;
}

}  // namespace app
