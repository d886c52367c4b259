#pragma once
// The result line of the end-of-play card: this play's result and the best, in the measure of the
// stage (score or beads cleared) or the endless score, and above the card the stars this play
// earned (gold) and missed (dim); the endless game, which has no stars, shows its own badge. It
// reads the game state every frame while the card shows and changes nothing.
#include <array>

#include "engine/Component.h"

namespace engine {
class Label;
class SceneObject;
class Sprite;
}  // namespace engine

class PlayEndResult : public engine::Component {
public:
    engine::Label* ResultCaption = nullptr;  // "SCORE" or "BEADS"
    engine::Label* ResultValue = nullptr;
    engine::Label* BestValue = nullptr;
    std::array<engine::Sprite*, 3> Stars{};       // the one-, two- and three-star places
    engine::SceneObject* EndlessBadge = nullptr;  // in the stars' place after an endless game
    engine::Label* Standing = nullptr;            // the daily board's rank of the day, under the buttons

    void update() override;
};
