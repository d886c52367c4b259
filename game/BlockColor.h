#pragma once
// The bead colour table: slots 0..8 are the colours named by Colors, slot 9 the neutral tint
// of skinned sprites and of pieces without a colour. Reached through sInstance.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Scene;
}

class BlockColor : public engine::Component {
public:
    static inline BlockColor* sInstance = nullptr;

    // Set with the scene; starts as the game's palette.
    std::vector<engine::Color> colors = defaultColors();

    ~BlockColor() override;
    void start() override;

    // The registered table; when none is registered yet, the first BlockColor found in the
    // scene is registered and returned. nullptr when the scene has none.
    static BlockColor* GetInstance(engine::Scene* scene = nullptr);

    // Slot 9 for -1, otherwise slot colorNum (the neutral tint for a slot the table lacks).
    engine::Color GetColor(int colorNum) const;

    // The ten colours of the game: sunflower, emerald, peter river, midnight blue, orange,
    // red, silver, wisteria, black, and white as the neutral tint.
    static std::vector<engine::Color> defaultColors();
    // A colour of the default table, for code that runs without a BlockColor in the scene.
    static engine::Color defaultColor(int colorNum);
};
