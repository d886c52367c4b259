#pragma once
// What the script command `state` prints about the stages: the list page, the stage in play,
// lock stages, star totals, the buttons of the page and the play panel texts (by field name).
#include <nlohmann/json.hpp>

namespace stages {

nlohmann::json stageState();

}  // namespace stages
