#include "app/DevPanel.h"

#include "engine/SceneObject.h"
#include "game/ClsData.h"

void DevPanel::update() {
    if (Panel != nullptr && Panel->activeSelf() != ClsData::G_TestMode) Panel->setActive(ClsData::G_TestMode);
}
