#include "services/CloudFlow.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>
#include <stdexcept>

#include "engine/Translation.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "services/CloudPieces.h"
#include "services/ServiceHooks.h"
#include "services/KeptAside.h"
#include "persist/EndlessFile.h"

namespace services {

namespace {

std::string dateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The name a save records as the device it came from: the machine's host name.
std::string deviceName() {
    char name[65] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

std::int64_t endlessBestOf(const std::string& piece) { return piece.empty() ? 0 : parseEndlessPiece(piece); }

void showLoading(CloudFlow::Direction direction, bool on) {
    if (direction == CloudFlow::Direction::Save)
        serviceHooks().showCloudSaveLoading(on);
    else
        serviceHooks().showCloudLoadLoading(on);
}

CloudOutcome outcomeOf(SavedGameRequestStatus status) {
    switch (status) {
        case SavedGameRequestStatus::TimeoutError: return CloudOutcome::Unreachable;
        case SavedGameRequestStatus::TooManyRequestsError: return CloudOutcome::TooManyTries;
        case SavedGameRequestStatus::ConflictError: return CloudOutcome::SavedElsewhere;
        default: return CloudOutcome::Failed;
    }
}

// The message pop-up's title and text for a flow that did not do what was asked.
CloudMessage messageOf(CloudFlow::Direction direction, CloudOutcome outcome, bool replacing) {
    const bool saving = direction == CloudFlow::Direction::Save;
    const char* title = saving ? N_("Cloud Save Failed") : N_("Cloud Load Failed");
    switch (outcome) {
        case CloudOutcome::NoCloudSave:
            return {N_("No Cloud Save Yet"), N_("This account has no cloud save yet. Save on any device to make one.")};
        case CloudOutcome::Unreachable:
            return {title, N_("The server cannot be reached. Your progress stays on this device.")};
        case CloudOutcome::TooManyTries: return {title, N_("Too many tries. Wait a minute, then try again.")};
        case CloudOutcome::SavedElsewhere:
            if (replacing)
                return {title, N_("Another device saved while you chose. Open the chooser again to see its copy.")};
            return {title, N_("Another device saved more recently. Press Save again to merge with it.")};
        default:
            return {title, saving ? N_("Your progress could not be saved. Please try again later.")
                                  : N_("Your progress could not be loaded. Please try again later.")};
    }
}

}  // namespace

const char* cloudOutcomeName(CloudOutcome outcome) {
    switch (outcome) {
        case CloudOutcome::None: return "none";
        case CloudOutcome::Saved: return "saved";
        case CloudOutcome::NothingToSave: return "nothing to save";
        case CloudOutcome::Loaded: return "loaded";
        case CloudOutcome::Chosen: return "chosen";
        case CloudOutcome::NoCloudSave: return "no cloud save";
        case CloudOutcome::Unreachable: return "unreachable";
        case CloudOutcome::TooManyTries: return "too many tries";
        case CloudOutcome::SavedElsewhere: return "saved elsewhere";
        case CloudOutcome::Failed: return "failed";
    }
    return "failed";
}

CloudFlow::CloudFlow(std::unique_ptr<GameServicesClient>& client) : client_(client) {}

GameServicesClient& CloudFlow::serviceClient() const {
    if (!client_) throw std::runtime_error("no game-services client");
    return *client_;
}

int CloudFlow::step() const {
    switch (state_) {
        case State::Idle: return 0;
        case State::Opening:
        case State::Reading: return static_cast<int>(slot_) + 2;  // the slot in hand is already behind
        case State::Choosing:
        case State::Committing:
        case State::Done: return kAllDone;
        case State::Failed: return kFailed;
    }
    return kFailed;
}

std::int64_t CloudFlow::playedTimeMs(std::int64_t cloudPlayedMs) const {
    const float sinceSync = std::max(0.0f, ClsData::G_GameTotPlayTime - playSyncedAt_);
    return std::max(cloudPlayedMs, syncedPlayedMs_ + static_cast<std::int64_t>(sinceSync) * 1000);
}

void CloudFlow::start(Direction direction, CloudFlowEnd then) {
    direction_ = direction;
    then_ = std::move(then);
    outcome_ = CloudOutcome::None;
    conflicts_ = 0;
    replacing_ = false;
    const std::vector<CloudSlot>& slots = cloudSlots();
    local_.assign(slots.size(), SlotCopy{});
    for (std::size_t k = 0; k < slots.size(); ++k) local_[k] = slots[k].localCopy();
    if (!then_.quiet) showLoading(direction_, true);
    readAll();
}

void CloudFlow::finish(CloudOutcome outcome) {
    outcome_ = outcome;
    const bool success = outcome == CloudOutcome::Saved || outcome == CloudOutcome::NothingToSave ||
                         outcome == CloudOutcome::Loaded || outcome == CloudOutcome::Chosen;
    state_ = success ? State::Done : State::Failed;
    if (direction_ == Direction::Save) lastSave_ = {outcome, nowMs()};
    // An ordinary save that succeeds ends the keeping of a copy a replacement set aside (the
    // server drops its previous slots in the same write).
    if (direction_ == Direction::Save && outcome == CloudOutcome::Saved && !replacing_)
        keptaside::dropAll(ClsData::G_RootPAthpersistentDataPath);
    if (!then_.quiet) showLoading(direction_, false);
    if (then_.quiet || outcome == CloudOutcome::Chosen ||
        (outcome == CloudOutcome::NoCloudSave && then_.quietWhenNoCloudSave)) {
        // nothing to bring, and nothing to say
    } else if (!success) {
        const CloudMessage message = messageOf(direction_, outcome, replacing_);
        if (direction_ == Direction::Save)
            serviceHooks().showCloudSaveMessage(message);
        else
            serviceHooks().showCloudLoadMessage(message);
    } else if (direction_ == Direction::Load) {
        serviceHooks().returnToMenu();
    }
    if (then_.done) std::exchange(then_.done, nullptr)(outcome);
}

void CloudFlow::fail(SavedGameRequestStatus status) { finish(outcomeOf(status)); }

// ---- Both directions: open and read every slot

void CloudFlow::readAll() {
    state_ = State::Opening;
    slot_ = 0;
    cloud_.assign(local_.size(), SlotCopy{});
    opened_.assign(local_.size(), SavedGameMetadata{});
    openSlot();
}

void CloudFlow::openSlot() {
    try {
        serviceClient().openWithAutomaticConflictResolution(
            cloudSlots()[slot_].name, DataSource::ReadNetworkOnly, ConflictResolutionStrategy::UseLongestPlaytime,
            [this](SavedGameRequestStatus status, const SavedGameMetadata& game) { onOpened(status, game); });
    } catch (const std::exception&) {
        // No log line here: the flow that asked for the slot ends as a failure.
        finish(CloudOutcome::Failed);
    }
}

void CloudFlow::onOpened(SavedGameRequestStatus status, const SavedGameMetadata& game) {
    try {
        if (status != SavedGameRequestStatus::Success) {
            fail(status);
            return;
        }
        opened_[slot_] = game;
        state_ = State::Reading;
        readSlot(game);
    } catch (const std::exception& e) {
        LogMgr::Error(direction_ == Direction::Save ? "GameGoogleManager::OnSavedGameOpenedToSave="
                                                    : "GameGoogleManager::OnSavedGameOpenedToRead Error=",
                      e.what());
        finish(CloudOutcome::Failed);
    }
}

void CloudFlow::readSlot(const SavedGameMetadata& game) {
    try {
        serviceClient().readBinaryData(game, [this](SavedGameRequestStatus status,
                                                    const std::vector<std::uint8_t>& data) { onRead(status, data); });
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::LoadGameData Error=", e.what());
        finish(CloudOutcome::Failed);
    }
}

void CloudFlow::onRead(SavedGameRequestStatus status, const std::vector<std::uint8_t>& data) {
    try {
        if (status != SavedGameRequestStatus::Success) {
            fail(status);
            return;
        }
        // A slot never written reads as no data.
        cloud_[slot_] = SlotCopy{utf8Text(data), opened_[slot_].lastModifiedMs};
        ++slot_;
        if (slot_ < local_.size()) {
            state_ = State::Opening;
            openSlot();
        } else {
            afterReading();
        }
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::OnSavedGameDataRead Error=", e.what());
        finish(CloudOutcome::Failed);
    }
}

bool CloudFlow::mergeAll() {
    const std::vector<CloudSlot>& slots = cloudSlots();
    merged_.assign(slots.size(), std::string());
    for (std::size_t k = 0; k < slots.size(); ++k) {
        try {
            merged_[k] = slots[k].merge(local_[k], cloud_[k]);
        } catch (const std::exception& e) {
            LogMgr::Error(slots[k].checkErrorLabel, e.what());
            finish(CloudOutcome::Failed);
            return false;
        }
    }
    return true;
}

void CloudFlow::afterReading() {
    const auto empty = [](const SlotCopy& copy) { return copy.piece.empty(); };
    if (direction_ == Direction::Load && std::all_of(cloud_.begin(), cloud_.end(), empty)) {
        finish(CloudOutcome::NoCloudSave);
        return;
    }
    if (direction_ == Direction::Compare) {
        showChooser();
        return;
    }
    if (!mergeAll()) return;
    direction_ == Direction::Save ? commitMerged() : restoreMerged();
}

// ---- The chooser: one copy over the other

CopyChoice CloudFlow::copyChoice() const {
    const auto piece = [](const std::vector<SlotCopy>& copies, SlotKind kind) -> const std::string& {
        return copies[static_cast<std::size_t>(kind)].piece;
    };
    CopyChoice choice;
    for (auto [figures, copies] : {std::pair{&choice.device, &local_}, std::pair{&choice.account, &cloud_}}) {
        figures->starsS = starsOfPiece(piece(*copies, SlotKind::StagesS), true);
        figures->starsB = starsOfPiece(piece(*copies, SlotKind::StagesB), false);
        figures->endlessBest = endlessBestOf(piece(*copies, SlotKind::Endless));
    }
    choice.device.playedMs = playedTimeMs(0);
    choice.device.savedMs = localProgressChangedMs();
    choice.device.device = deviceName();
    // The account's copy was saved when its newest slot was, from that slot's device.
    for (const SavedGameMetadata& game : opened_) {
        choice.account.playedMs = std::max<long long>(choice.account.playedMs, game.totalTimePlayed.count());
        if (game.revision != 0 && game.lastModifiedMs >= choice.account.savedMs) {
            choice.account.savedMs = game.lastModifiedMs;
            choice.account.device = game.device;
        }
    }
    return choice;
}

void CloudFlow::showChooser() {
    CopyChoice choice;
    try {
        choice = copyChoice();
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::CopyChooser error=", e.what());
        finish(CloudOutcome::Failed);
        return;
    }
    state_ = State::Choosing;
    if (!then_.quiet) showLoading(direction_, false);
    serviceHooks().showCopyChooser(choice);
}

void CloudFlow::useDeviceCopy() {
    if (state_ != State::Choosing) return;
    direction_ = Direction::Save;
    replacing_ = true;
    if (!then_.quiet) showLoading(direction_, true);
    std::vector<std::string> pieces;
    for (const SlotCopy& copy : local_) pieces.push_back(copy.piece);
    commit(pieces, true);
}

void CloudFlow::useAccountCopy() {
    if (state_ != State::Choosing) return;
    direction_ = Direction::Load;
    replacing_ = true;
    // Progress the account has no slot for is a fresh game's here too; the settings stay.
    std::vector<std::string> pieces;
    for (const SlotCopy& copy : cloud_) pieces.push_back(copy.piece);
    std::string& endless = pieces[static_cast<std::size_t>(SlotKind::Endless)];
    if (endless.empty()) endless = persist::endlessfile::formatBest(0);
    for (SlotKind set : {SlotKind::StagesS, SlotKind::StagesB}) {
        std::string& piece = pieces[static_cast<std::size_t>(set)];
        if (piece.empty()) piece = stagePieceOf({stages::StageRecord{0, 0, true}});
    }
    restorePieces(pieces, true);
}

void CloudFlow::closeChooser() {
    if (state_ == State::Choosing) finish(CloudOutcome::Chosen);
}

// ---- Saving: the merge, committed as one with the versions read

void CloudFlow::commitMerged() { commit(merged_, false); }

// A replacing commit writes this installation's pieces as they are, emptying a slot the account
// holds that this installation has nothing for, and records this installation's play time.
void CloudFlow::commit(const std::vector<std::string>& pieces, bool replacing) {
    state_ = State::Committing;
    try {
        std::int64_t cloudPlayedMs = 0;
        for (const SavedGameMetadata& game : opened_)
            cloudPlayedMs = std::max<std::int64_t>(cloudPlayedMs, game.totalTimePlayed.count());
        const std::int64_t playedMs = playedTimeMs(replacing ? 0 : cloudPlayedMs);
        SavedGameMetadataUpdate update;
        update.playedTime = std::chrono::milliseconds(playedMs);
        update.description = "Saved game at " + dateTimeText();
        update.device = deviceName();
        std::vector<SlotCommit> commits;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            // The settings slot's time is what the newer settings are judged by: settings the
            // account holds already are left as they are, so their time stays the time they
            // came from a device, not the time of any later save.
            const bool settingsKept = !replacing && k == static_cast<std::size_t>(SlotKind::Settings) &&
                                      opened_[k].revision != 0 && pieces[k] == cloud_[k].piece;
            if (settingsKept) continue;
            if (!pieces[k].empty() || (replacing && opened_[k].revision != 0))
                commits.push_back(SlotCommit{opened_[k], update, utf8Bytes(pieces[k])});
        }
        if (commits.empty()) {
            finish(CloudOutcome::NothingToSave);
            return;
        }
        const float playNow = ClsData::G_GameTotPlayTime;
        auto done = [this, playedMs, playNow](SavedGameRequestStatus status, const std::vector<SavedGameMetadata>&) {
            onCommitted(status, playedMs, playNow);
        };
        if (replacing)
            serviceClient().replaceSlots(std::move(commits), std::move(done));
        else
            serviceClient().commitUpdates(std::move(commits), std::move(done));
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::SaveGame=", e.what());
        finish(CloudOutcome::Failed);
    }
}

void CloudFlow::onCommitted(SavedGameRequestStatus status, std::int64_t playedMs, float playNow) {
    try {
        // A replacement names the copy the player saw: another device's newer one is shown first.
        if (status == SavedGameRequestStatus::ConflictError && !replacing_ && ++conflicts_ < kMaxConflicts) {
            readAll();  // another installation wrote first: merge into its copy
            return;
        }
        if (status != SavedGameRequestStatus::Success) {
            fail(status);
            return;
        }
        syncedPlayedMs_ = playedMs;
        playSyncedAt_ = playNow;
        finish(CloudOutcome::Saved);
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::OnSavedGameWritten=", e.what());
        finish(CloudOutcome::Failed);
    }
}

// ---- Loading: the merge checked whole, then rewritten and applied

void CloudFlow::restoreMerged() { restorePieces(merged_, false); }

// A slot the pieces have nothing for keeps its local files. With keepLocalAside, the files about to
// be rewritten are copied to a dated folder first; when that fails nothing is rewritten.
void CloudFlow::restorePieces(const std::vector<std::string>& pieces, bool keepLocalAside) {
    std::vector<Restore> restores;
    try {
        restores = checkPieces(pieces, local_);
    } catch (const PieceCheckError& e) {
        LogMgr::Error(e.label, e.what());
        finish(CloudOutcome::Failed);
        return;
    }
    if (keepLocalAside) {
        std::vector<std::string> paths;
        for (const FileRewrite& file : filesOf(restores)) paths.push_back(file.path);
        try {
            keptaside::keepAside(ClsData::G_RootPAthpersistentDataPath, paths, nowMs());
        } catch (const std::exception& e) {
            LogMgr::Error("GameGoogleManager::KeepReplacedCopy error=", e.what());
            finish(CloudOutcome::Failed);
            return;
        }
    }
    try {
        restoreTogether(restores);
    } catch (const FileRewriteError& e) {
        LogMgr::Error(e.label, e.what());
        finish(CloudOutcome::Failed);
        return;
    }
    std::int64_t cloudPlayedMs = 0;
    for (const SavedGameMetadata& game : opened_)
        cloudPlayedMs = std::max<std::int64_t>(cloudPlayedMs, game.totalTimePlayed.count());
    syncedPlayedMs_ = keepLocalAside ? cloudPlayedMs : playedTimeMs(cloudPlayedMs);
    playSyncedAt_ = ClsData::G_GameTotPlayTime;
    finish(CloudOutcome::Loaded);
}

}  // namespace services
