#include "app/DevPanel.h"

#include "engine/SceneObject.h"
#include "game/ClsData.h"

void DevPanel::update() {
    const bool shown = Allowed && ClsData::G_TestMode;
    if (Panel != nullptr && Panel->activeSelf() != shown) Panel->setActive(shown);
}
