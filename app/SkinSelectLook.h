#pragma once
// Marks the skin in use on the skin choice: its tile takes the highlighted background while the
// choice shows. Reads the current skin every frame and changes nothing else.
#include <array>

#include "engine/Component.h"

namespace engine {
class Sprite;
}

class SkinSelectLook : public engine::Component {
public:
    std::array<engine::Sprite*, 7> Tiles{};  // the background of each skin's tile, skin 0 first

    void update() override;
};
