#include "app/HeaderAccount.h"

#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "services/GameGoogleManager.h"

void HeaderAccount::update() {
    const GameGoogleManager* online = GameGoogleManager::instance;
    bool guest = true;
    const std::string name = online != nullptr ? online->PlayerName(&guest) : std::string(N_("Guest"));
    const bool offline = online != nullptr && online->Offline();
    if (LblName != nullptr) {
        LblName->text = name;
        LblName->translated = guest;  // a player's own name is never looked up in the catalogue
        LblName->align = offline ? engine::TextAlign::Right : engine::TextAlign::Center;
        const float x = offline ? kCentreX - kGap / 2 - LblName->size.x / 2 : kCentreX;
        LblName->object().setLocalPosition(x, LblName->object().localPosition().y);
    }
    if (LblOffline != nullptr) {
        LblOffline->object().setActive(offline);
        LblOffline->align = engine::TextAlign::Left;
        LblOffline->object().setLocalPosition(kCentreX + kGap / 2 + LblOffline->size.x / 2,
                                              LblOffline->object().localPosition().y);
    }
}
