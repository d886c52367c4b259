#pragma once
// Shows the developer tools (automatic play, random games, record dumps) while test mode is on,
// in a developer's game only: a debug build, or one started with --developer. A player's test
// mode switch adds no developer buttons.
#include "engine/Component.h"

namespace engine {
class SceneObject;
}

class DevPanel : public engine::Component {
public:
#ifdef NDEBUG
    static constexpr bool kDeveloperBuild = false;
#else
    static constexpr bool kDeveloperBuild = true;
#endif
    engine::SceneObject* Panel = nullptr;  // set with the scene
    bool Allowed = kDeveloperBuild;        // the game may show the tools (--developer)

    void update() override;
};
