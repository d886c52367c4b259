#pragma once
// The result line of the end-of-play card: this play's result and the best, in the measure of the
// stage (score or beads cleared) or the endless score. It reads the game state every frame while
// the card shows and changes nothing.
#include "engine/Component.h"

namespace engine {
class Label;
}

class PlayEndResult : public engine::Component {
public:
    engine::Label* ResultCaption = nullptr;  // "SCORE" or "BEADS"
    engine::Label* ResultValue = nullptr;
    engine::Label* BestValue = nullptr;

    void update() override;
};
