#pragma once
// What the runner's `state` prints of the app flow: which panels and pop-ups are shown, the
// end-of-play message and button places, the score label, the sound button, the side menu and
// the music.
#include <nlohmann/json.hpp>

namespace engine {
class Scene;
}

namespace app {

nlohmann::json appState(engine::Scene& scene);

}  // namespace app
