#include "game/BlockColor.h"

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "art/SpriteArt.h"
#include "game/Colors.h"

BlockColor::~BlockColor() {
    if (sInstance == this) sInstance = nullptr;
}

void BlockColor::start() {
    if (sInstance == nullptr) sInstance = this;
}

BlockColor* BlockColor::GetInstance(engine::Scene* scene) {
    if (sInstance != nullptr || scene == nullptr) return sInstance;
    scene->forEachObject([](engine::SceneObject& o) {
        if (sInstance != nullptr || o.destroyPending()) return;
        if (auto* found = o.getComponent<BlockColor>()) sInstance = found;
    });
    return sInstance;
}

engine::Color BlockColor::GetColor(int colorNum) const {
    const int slot = colorNum == -1 ? kEmptyCell : colorNum;
    if (slot < 0 || slot >= static_cast<int>(colors.size())) return defaultColor(kEmptyCell);
    return colors[static_cast<size_t>(slot)];
}

std::vector<engine::Color> BlockColor::defaultColors() {
    std::vector<engine::Color> table;
    for (int i = 0; i < art::paletteSize; ++i) {
        const art::Rgba c = art::paletteColor(i);
        table.push_back(engine::Color::rgb255(c.r, c.g, c.b, c.a));
    }
    return table;
}

engine::Color BlockColor::defaultColor(int colorNum) {
    static const std::vector<engine::Color> table = defaultColors();
    const int slot = colorNum == -1 ? kEmptyCell : colorNum;
    if (slot < 0 || slot >= static_cast<int>(table.size())) return table[kEmptyCell];
    return table[static_cast<size_t>(slot)];
}
