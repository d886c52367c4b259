#include "app/HeaderAccount.h"

#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "services/GameGoogleManager.h"

void HeaderAccount::update() {
    const GameGoogleManager* online = GameGoogleManager::instance;
    bool guest = true;
    const std::string name = online != nullptr ? online->PlayerName(&guest) : std::string(N_("Guest"));
    if (LblName != nullptr) {
        LblName->text = name;
        LblName->translated = guest;  // a player's own name is never looked up in the catalogue
    }
    if (LblOffline != nullptr) LblOffline->object().setActive(online != nullptr && online->Offline());
}
