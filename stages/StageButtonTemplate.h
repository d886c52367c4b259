#pragma once
// The stage button template: a 140 x 160 tile with its number, best result, lock and three stars,
// the BeadStage component wired to them, and the StageTileLook that lays the tile out by its lock.
#include <functional>

namespace engine {
class SceneObject;
}

namespace stages {

// Adds the tile's widgets and its BeadStage to a fresh object.
void buildStageButton(engine::SceneObject& tile);
// The same as a template factory.
std::function<void(engine::SceneObject&)> stageButtonTemplate();

}  // namespace stages
