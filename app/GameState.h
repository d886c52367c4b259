#pragma once
// The game's state as one JSON object, printed by the script command `state`.
#include <nlohmann/json.hpp>

namespace engine {
class Scene;
}

namespace app {

nlohmann::json gameState(engine::Scene& scene);
// Every ClsData field under its own name.
nlohmann::json clsDataState();

}  // namespace app
