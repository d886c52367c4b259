// GameGoogleManager: the front of the cloud copy. The buttons start a save or a load here; the
// flow itself, its slots and their pieces are services::CloudFlow and services::CloudSlots.
#include "services/CloudSlots.h"
#include "services/GameGoogleManager.h"

void GameGoogleManager::SaveToCloudStart() { cloudStart(services::CloudFlow::Direction::Save); }

void GameGoogleManager::LoadFromCloudStart() { cloudStart(services::CloudFlow::Direction::Load); }

void GameGoogleManager::cloudStart(services::CloudFlow::Direction direction) {
    if (Cloudflag()) return;
    if (!CheckLogin()) {
        // Signed out: a sign-in and no flow; a later press starts it anew.
        SignIn();
        return;
    }
    cloud_->start(direction);
}

bool GameGoogleManager::Cloudflag() const { return cloud_->running(); }

int GameGoogleManager::CloudSaveData() const { return cloud_->step(); }

bool GameGoogleManager::FileBeadStageSListCloudToGame(const std::string& tmpstr) {
    return services::restoreStageSet(tmpstr, true);
}

bool GameGoogleManager::FileBeadStageBListCloudToGame(const std::string& tmpstr) {
    return services::restoreStageSet(tmpstr, false);
}
