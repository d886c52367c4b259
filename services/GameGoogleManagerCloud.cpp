// GameGoogleManager: the front of the cloud copy. The buttons start a save or a load here; the
// flow itself, its slots and their pieces are services::CloudFlow and services::CloudSlots.
#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/Scene.h"
#include "engine/Translation.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"
#include "services/CloudSlots.h"
#include "services/ServiceHooks.h"
#include "services/GameGoogleManager.h"
#include "services/ReplacedCopy.h"

namespace {

void showWaiting(services::CloudFlow::Direction direction, bool on) {
    if (direction == services::CloudFlow::Direction::Save)
        services::serviceHooks().showCloudSaveLoading(on);
    else
        services::serviceHooks().showCloudLoadLoading(on);
}

// The flow's message pop-up, for a press that could not start its flow.
void showNotStarted(services::CloudFlow::Direction direction, const char* text) {
    if (direction == services::CloudFlow::Direction::Save)
        services::serviceHooks().showCloudSaveMessage({N_("Cloud Save Failed"), text});
    else
        services::serviceHooks().showCloudLoadMessage({N_("Cloud Load Failed"), text});
}

}  // namespace

void GameGoogleManager::SaveToCloudStart() { cloudStart(services::CloudFlow::Direction::Save); }

void GameGoogleManager::LoadFromCloudStart() { cloudStart(services::CloudFlow::Direction::Load); }

void GameGoogleManager::ChooseCopyStart() { cloudStart(services::CloudFlow::Direction::Compare); }

// Signed out after an outage, a press signs in first and then runs the flow, or says why it
// cannot; signed out by the player, it signs in to nothing and says so.
void GameGoogleManager::cloudStart(services::CloudFlow::Direction direction, services::CloudFlowEnd then) {
    if (Cloudflag()) return;
    // A game start on its way (the moment after a mode, restart or stage button) would go ahead
    // under the flow's pop-up and leave it open over the new game, so a press then does nothing,
    // as the board's presses do.
    if (BeadMgr::instance != nullptr && BeadMgr::instance->startPending()) return;
    // A save or load that succeeds is the new baseline of the automatic saves.
    const ProgressMark atStart = progressMark();
    then.done = [this, atStart, asked = std::move(then.done)](services::CloudOutcome outcome) {
        if (outcome == services::CloudOutcome::Saved) syncedMark_ = atStart;
        if (outcome == services::CloudOutcome::Loaded) syncedMark_ = progressMark();
        if (asked) asked(outcome);
    };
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
    signInForPress([this, direction, then = std::move(then)](bool success) mutable {
        cloudAfterSignIn_.reset();
        showWaiting(direction, false);
        if (success && CheckLogin())
            cloud_->start(direction, std::move(then));
        else
            showNotStarted(direction, services::signInProblemText(client->lastSignInFailure().problem));
    });
}

std::string GameGoogleManager::ReplacedCopyKeptAt() const {
    const std::string folder = services::replacedcopy::newest(ClsData::G_RootPAthpersistentDataPath);
    if (folder.empty()) return "";
    const std::string at = services::replacedcopy::keptAt(folder);
    return at.empty() ? std::string(N_("an unknown time")) : at;
}

bool GameGoogleManager::RestoreReplacedCopy() {
    if (Cloudflag()) return false;
    const std::string folder = services::replacedcopy::newest(ClsData::G_RootPAthpersistentDataPath);
    if (folder.empty() || !services::replacedcopy::restore(folder)) return false;
    RequestAutoSave();  // the records back here go to the account too
    return true;
}

bool GameGoogleManager::Cloudflag() const {
    return cloud_->running() || cloudAfterSignIn_.has_value() || pendingOwnerAnswer_ != nullptr;
}

int GameGoogleManager::CloudSaveData() const { return cloud_->step(); }

bool GameGoogleManager::FileBeadStageSListCloudToGame(const std::string& tmpstr) {
    return services::restoreStageSet(tmpstr, true);
}

bool GameGoogleManager::FileBeadStageBListCloudToGame(const std::string& tmpstr) {
    return services::restoreStageSet(tmpstr, false);
}

GameGoogleManager::ProgressMark GameGoogleManager::progressMark() {
    return {ClsData::G_CurrStarS, ClsData::G_CurrStarB, ClsData::G_TotScore, ClsData::G_TotBeadClearCount,
            ClsData::G_EndlessHCurrScore};
}

void GameGoogleManager::RequestAutoSave() {
    if (syncedMark_ && progressMark() != *syncedMark_) autoSaveWanted_ = true;
}

void GameGoogleManager::update() {
    if (quitAskedAt_) {
        continueQuit();
        return;
    }
    // An answer waits for the flow in its way (Cloudflag counts the answer itself as running).
    if (pendingOwnerAnswer_ && !cloud_->running() && !cloudAfterSignIn_) std::exchange(pendingOwnerAnswer_, nullptr)();
    if (!autoSaveWanted_ || Cloudflag() || !CheckLogin() || !ProgressIsOurs()) return;
    const double now = scene().clock().time();
    if (lastAutoSaveAt_ && now - *lastAutoSaveAt_ < kAutoSaveInterval) return;
    lastAutoSaveAt_ = now;
    autoSaveWanted_ = false;
    startQuietSave([this](services::CloudOutcome outcome) {
        if (outcome != services::CloudOutcome::Saved) autoSaveWanted_ = true;  // tried again after the interval
    });
}

void GameGoogleManager::startQuietSave(std::function<void(services::CloudOutcome)> then) {
    const ProgressMark saving = progressMark();
    services::CloudFlowEnd end;
    end.quiet = true;
    end.done = [this, saving, then = std::move(then)](services::CloudOutcome outcome) {
        if (outcome == services::CloudOutcome::Saved) syncedMark_ = saving;
        if (then) then(outcome);
    };
    cloud_->start(services::CloudFlow::Direction::Save, std::move(end));
}

// ---- The save at quit

bool GameGoogleManager::SaveDueAtQuit() const {
    // The chooser and the question on another account's progress wait for the player, who is leaving.
    return syncedMark_ && progressMark() != *syncedMark_ && CheckLogin() && ProgressIsOurs() &&
           cloud_->state() != services::CloudFlow::State::Choosing && !pendingOwnerAnswer_;
}

bool GameGoogleManager::holdQuitForSave() {
    if (!SaveDueAtQuit()) return false;
    quitAskedAt_ = std::chrono::steady_clock::now();
    quitSaveStarted_ = false;
    services::serviceHooks().showCloudSaveLoading(true);  // the player sees why the game is still there
    return true;
}

void GameGoogleManager::continueQuit() {
    engine::Platform& platform = scene().platform();
    if (platform.quitRequested()) return;
    if (std::chrono::steady_clock::now() - *quitAskedAt_ >= kQuitSaveDeadline) {
        platform.quit();
        return;
    }
    if (cloud_->running() || cloudAfterSignIn_) return;  // the flow on its way ends first
    if (quitSaveStarted_ || !SaveDueAtQuit()) {
        platform.quit();
        return;
    }
    quitSaveStarted_ = true;
    startQuietSave([this](services::CloudOutcome) { scene().platform().quit(); });
}

std::string GameGoogleManager::CloudSaveStatusText() const {
    const services::LastSave& last = cloud_->lastSave();
    switch (last.outcome) {
        case services::CloudOutcome::None: return "";
        case services::CloudOutcome::Saved:
        case services::CloudOutcome::NothingToSave: {
            const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count();
            const long long minutes = std::max<std::int64_t>(0, nowMs - last.atMs) / 60000;
            if (minutes < 1) return N_("Saved to the cloud just now");
            if (minutes == 1) return N_("Saved to the cloud 1 minute ago");
            return engine::fillNumbers(N_("Saved to the cloud {0} minutes ago"), {minutes});
        }
        case services::CloudOutcome::Unreachable: return N_("Not saved: the server cannot be reached.");
        case services::CloudOutcome::TooManyTries: return N_("Not saved: too many tries. It is tried again later.");
        case services::CloudOutcome::SavedElsewhere: return N_("Not saved: another device saved more recently.");
        default: return N_("Not saved: the cloud save failed.");
    }
}
