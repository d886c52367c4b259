// GameGoogleManager: whose progress the data folder holds, and the two answers when it is not the
// signed-in account's. The record itself is services::progressowner.
#include <filesystem>

#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "services/CloudPieces.h"
#include "services/CloudSlots.h"
#include "services/ServiceHooks.h"
#include "services/GameGoogleManager.h"
#include "services/ProgressOwner.h"
#include "services/ServerGameServices.h"
#include "stages/BeadListMgr.h"

namespace owner = services::progressowner;

namespace {

// An owner file that could not be read stands for an account that is surely not the one signed
// in, so the player is asked before anything is posted or merged.
constexpr const char* kUnreadableOwner = "(unreadable)";

const std::string& dataFolder() { return ClsData::G_RootPAthpersistentDataPath; }

// The endless best as the endless file holds it (0 without one).
std::int64_t endlessBestOnFile() {
    const std::string piece = services::endlessPiece();
    return piece.empty() ? 0 : services::parseEndlessPiece(piece);
}

}  // namespace

std::string GameGoogleManager::AccountKey() const {
    if (!CheckLogin()) return "";
        // Account ids are the service's own: the server's address keeps two servers' ids apart.
#ifdef LUMEN_WEB
    const services::ServerGameServices* server = nullptr;  // the browser's services reach no server yet
#else
    const auto* server = dynamic_cast<const services::ServerGameServices*>(client.get());
#endif
    return (server != nullptr ? server->settings().url : std::string("local")) + " " + client->localUserId();
}

bool GameGoogleManager::ProgressIsOurs() const {
    const std::string key = AccountKey();
    return !key.empty() && progressOwner_ == key;
}

void GameGoogleManager::checkProgressOwner() {
    const std::string key = AccountKey();
    if (key.empty()) return;
    try {
        progressOwner_ = owner::read(dataFolder());
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::ProgressOwner error=", e.what());
        progressOwner_ = kUnreadableOwner;
    }
    if (progressOwner_ == key) {
        syncedMark_ = progressMark();  // what this start holds is the baseline of automatic saves
        return;
    }
    const bool fresh = !owner::holdsProgress(dataFolder());
    if (progressOwner_ && !fresh) {
        services::serviceHooks().askProgressOwner();
        return;
    }
    // No owner yet (a fresh folder, or progress played before owners were recorded), or nothing
    // played here: the progress is this account's from now on.
    if (!recordOwner(key, "GameGoogleManager::ProgressOwner error=")) return;
    syncedMark_ = progressMark();
    if (fresh) offerLoadWhenTheAccountHasASave();
}

bool GameGoogleManager::recordOwner(const std::string& key, const char* errorLabel) {
    try {
        owner::write(dataFolder(), key);
        progressOwner_ = key;
        return true;
    } catch (const std::exception& e) {
        LogMgr::Error(errorLabel, e.what());
        return false;
    }
}

void GameGoogleManager::offerLoadWhenTheAccountHasASave() {
    // Any slot written is a save worth offering; the offer comes once.
    auto offered = std::make_shared<bool>(false);
    for (const services::CloudSlot& slot : services::cloudSlots()) {
        client->openWithAutomaticConflictResolution(
            slot.name, services::DataSource::ReadNetworkOnly, services::ConflictResolutionStrategy::UseLongestPlaytime,
            [this, offered](services::SavedGameRequestStatus status, const services::SavedGameMetadata& game) {
                if (status != services::SavedGameRequestStatus::Success || game.revision == 0 || *offered) return;
                *offered = true;
                if (ProgressIsOurs() && !Cloudflag()) services::serviceHooks().offerCloudLoad();
            });
    }
}

void GameGoogleManager::MergeProgressIntoAccount() {
    const std::string key = AccountKey();
    if (key.empty()) return;
    if (Cloudflag()) {
        pendingOwnerAnswer_ = [this] { MergeProgressIntoAccount(); };
        return;
    }
    if (!recordOwner(key, "GameGoogleManager::MergeProgressIntoAccount error=")) return;
    // The records in memory follow the files, which hold every result played here.
    services::serviceHooks().reloadStageLists();
    ClsData::G_EndlessHCurrScore = std::max(ClsData::G_EndlessHCurrScore, endlessBestOnFile());
    cloudStart(services::CloudFlow::Direction::Save, {[this](services::CloudOutcome outcome) {
                   if (outcome == services::CloudOutcome::Saved) LoadFromCloudStart();
               }});
}

void GameGoogleManager::KeepProgressApart() {
    const std::string key = AccountKey();
    if (key.empty()) return;
    if (Cloudflag()) {
        pendingOwnerAnswer_ = [this] { KeepProgressApart(); };
        return;
    }
    const std::string kept = owner::keptFolder(dataFolder(), key);
    const bool keptHere = std::filesystem::exists(kept);
    try {
        owner::moveProgress(dataFolder(), owner::keptFolder(dataFolder(), progressOwner_.value_or(kUnreadableOwner)));
        if (keptHere) {
            owner::moveProgress(kept, dataFolder());
            std::error_code ec;
            std::filesystem::remove(kept, ec);  // emptied
        }
        if (!keptHere || !owner::read(dataFolder())) owner::write(dataFolder(), key);
        progressOwner_ = key;
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::KeepProgressApart error=", e.what());
        return;
    }
    // This account's progress is now the folder's: the records in memory follow it.
    BeadListMgr::ResetProgress();
    services::serviceHooks().reloadStageLists();
    ClsData::G_EndlessHCurrScore = endlessBestOnFile();
    services::serviceHooks().refreshStarSummary();
    if (!keptHere) cloudStart(services::CloudFlow::Direction::Load, {nullptr, true});
}
