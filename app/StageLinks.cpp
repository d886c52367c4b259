#include "stages/StageLinks.h"

#include "app/ObjectMgr.h"
#include "services/GameGoogleManager.h"

namespace stagelinks {

void showPlayPanel() {
    if (ObjectMgr* panels = ObjectMgr::instance) {
        panels->SetObjectEnabled(ObjectMgr::kPlay, true);   // in place
        panels->SetObjectEnabled(ObjectMgr::kList, false);  // moved away
    }
}

void reportScore() {
    if (GameGoogleManager* online = GameGoogleManager::instance) online->ReportScore();
}

}  // namespace stagelinks
