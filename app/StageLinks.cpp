#include "stages/StageLinks.h"

#include "app/ObjectMgr.h"
#include "services/GameGoogleManager.h"

namespace stagelinks {

void showPlayPanel() {
    if (ObjectMgr* panels = ObjectMgr::instance) {
        panels->SetObjectEnabled(3, true);   // play panel in place
        panels->SetObjectEnabled(2, false);  // list panel moved away
    }
}

void reportScore() {
    if (GameGoogleManager* online = GameGoogleManager::instance) online->ReportScore();
}

}  // namespace stagelinks
