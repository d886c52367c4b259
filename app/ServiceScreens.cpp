#include "services/ServiceScreens.h"

#include "app/AdvertOverlay.h"
#include "app/LeaderboardPanel.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace services::screens {

LeaderboardScreen& buildLeaderboardScreen(engine::Scene& scene) {
    return *scene.instantiate(buildLeaderboardPanel, scene.canvas(), "LeaderboardPanel").getComponent<LeaderboardPanel>();
}

AdvertScreen& buildAdvertScreen(engine::Scene& scene) {
    return *scene.instantiate(buildAdvertOverlay, scene.canvas(), "AdvertOverlay").getComponent<AdvertOverlay>();
}

}  // namespace services::screens
