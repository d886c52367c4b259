#pragma once
// The screens of the online services are scene UI of the app layer; the services build them
// through these calls, bound in app/ServiceScreens.cpp. Each builds its screen (hidden) under the
// scene's canvas.
namespace engine {
class Scene;
}  // namespace engine

namespace services {

class AdvertScreen;
class LeaderboardScreen;

namespace screens {

LeaderboardScreen& buildLeaderboardScreen(engine::Scene& scene);  // object "LeaderboardPanel"
AdvertScreen& buildAdvertScreen(engine::Scene& scene);            // object "AdvertOverlay"

}  // namespace screens
}  // namespace services
