// GameGoogleManager: the front of the cloud copy. The buttons start a save or a load here; the
// flow itself, its slots and their pieces are services::CloudFlow and services::CloudSlots.
#include "engine/Translation.h"
#include "services/CloudSlots.h"
#include "services/GameCalls.h"
#include "services/GameGoogleManager.h"

namespace {

void showWaiting(services::CloudFlow::Direction direction, bool on) {
    if (direction == services::CloudFlow::Direction::Save)
        services::gamecalls::showCloudSaveLoading(on);
    else
        services::gamecalls::showCloudLoadLoading(on);
}

// The flow's message pop-up, for a press that could not start its flow.
void showNotStarted(services::CloudFlow::Direction direction, const char* text) {
    if (direction == services::CloudFlow::Direction::Save)
        services::gamecalls::showCloudSaveMessage({N_("Cloud Save Failed"), text});
    else
        services::gamecalls::showCloudLoadMessage({N_("Cloud Load Failed"), text});
}

}  // namespace

void GameGoogleManager::SaveToCloudStart() { cloudStart(services::CloudFlow::Direction::Save); }

void GameGoogleManager::LoadFromCloudStart() { cloudStart(services::CloudFlow::Direction::Load); }

// Signed out after an outage, a press signs in first and then runs the flow, or says why it
// cannot; signed out by the player, it signs in to nothing and says so.
void GameGoogleManager::cloudStart(services::CloudFlow::Direction direction, services::CloudFlowEnd then) {
    if (Cloudflag()) return;
    if (CheckLogin()) {
        cloud_->start(direction, std::move(then));
        return;
    }
    if (SignedOutByPlayer()) {
        showNotStarted(direction, N_("You are signed out. Sign in on the account screen first."));
        return;
    }
    cloudAfterSignIn_ = direction;
    showWaiting(direction, true);
    signIn([this, direction, then = std::move(then)](bool success) mutable {
        cloudAfterSignIn_.reset();
        showWaiting(direction, false);
        if (success && CheckLogin())
            cloud_->start(direction, std::move(then));
        else
            showNotStarted(direction, services::signInProblemText(client->lastSignInFailure().problem));
    });
}

bool GameGoogleManager::Cloudflag() const { return cloud_->running() || cloudAfterSignIn_.has_value(); }

int GameGoogleManager::CloudSaveData() const { return cloud_->step(); }

bool GameGoogleManager::FileBeadStageSListCloudToGame(const std::string& tmpstr) {
    return services::restoreStageSet(tmpstr, true);
}

bool GameGoogleManager::FileBeadStageBListCloudToGame(const std::string& tmpstr) {
    return services::restoreStageSet(tmpstr, false);
}
