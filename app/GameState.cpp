#include "app/GameState.h"

#include "app/AppState.h"
#include "engine/Scene.h"
#include "game/BoardState.h"
#include "game/ClsData.h"
#include "services/ServicesState.h"
#include "stages/StageState.h"

namespace app {

nlohmann::json clsDataState() {
    nlohmann::json state = nlohmann::json::object();
#define CLSDATA_FIELD(type, name, initial) state[#name] = ClsData::name;
#include "game/ClsDataFields.h"
#undef CLSDATA_FIELD
    return state;
}

nlohmann::json gameState(engine::Scene& scene) {
    nlohmann::json state = clsDataState();
    state["time"] = scene.clock().time();
    state["frame"] = scene.clock().frame();
    state.update(boardState());
    state.update(appState(scene));
    state.update(servicesState());
    state.update(stages::stageState());
    return state;
}

}  // namespace app
