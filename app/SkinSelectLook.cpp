#include "app/SkinSelectLook.h"

#include "engine/Widgets.h"
#include "game/ClsData.h"

void SkinSelectLook::update() {
    for (int skin = 0; skin < static_cast<int>(Tiles.size()); ++skin)
        if (engine::Sprite* tile = Tiles[static_cast<size_t>(skin)])
            tile->spriteName = skin == ClsData::G_Skin ? "StageButtonCurrent" : "StageButton";
}
