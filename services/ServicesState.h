#pragma once
// What the headless runner's `state` prints of the online services: the sign-in state, the cloud
// flow (Cloudflag, CloudSaveData), the version check's outcome, the advert counters, the
// leaderboard screen and the fault switches. G_UserID and the leaderboard caches are ClsData's.
#include <nlohmann/json.hpp>

nlohmann::json servicesState();
