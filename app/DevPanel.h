#pragma once
// Shows the developer tools while test mode is on.
#include "engine/Component.h"

namespace engine {
class SceneObject;
}

class DevPanel : public engine::Component {
public:
    engine::SceneObject* Panel = nullptr;  // set with the scene

    void update() override;
};
