#pragma once
// The header's account line: the name of the account signed in now (its display name, else
// "Guest") and an offline mark while the server cannot be reached. Read from the online services
// every frame, so every change of account or name shows at once, wherever it came from.
#include "engine/Component.h"

namespace engine {
class Label;
}  // namespace engine

class HeaderAccount : public engine::Component {
public:
    // Online the name is centred under the title; offline it stands left of the mark, both
    // meeting under the title, clear of the side menu when it is open.
    static constexpr float kCentreX = 70;
    static constexpr float kGap = 12;

    // Set with the scene.
    engine::Label* LblName = nullptr;
    engine::Label* LblOffline = nullptr;

    void update() override;
};
