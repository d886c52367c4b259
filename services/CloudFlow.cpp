#include "services/CloudFlow.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "services/CloudPieces.h"
#include "services/CloudSlots.h"
#include "services/GameCalls.h"

namespace gc = services::gamecalls;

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

void showLoading(CloudFlow::Direction direction, bool on) {
    direction == CloudFlow::Direction::Save ? gc::showCloudSaveLoading(on) : gc::showCloudLoadLoading(on);
}

}  // namespace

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
        case State::Committing:
        case State::Done: return kAllDone;
        case State::Failed: return kFailed;
    }
    return kFailed;
}

std::int64_t CloudFlow::playedTimeMs(std::int64_t cloudPlayedMs) const {
    const float sinceSync = std::max(0.0f, ClsData::G_GameTotPlayTime - playSyncedAt_);
    return cloudPlayedMs + static_cast<std::int64_t>(sinceSync) * 1000;
}

void CloudFlow::start(Direction direction) {
    direction_ = direction;
    state_ = State::Opening;
    slot_ = 0;
    const std::vector<CloudSlot>& slots = cloudSlots();
    pieces_.assign(slots.size(), std::string());
    opened_.assign(slots.size(), std::nullopt);
    showLoading(direction_, true);
    if (direction_ == Direction::Save) {
        for (std::size_t k = 0; k < slots.size(); ++k) pieces_[k] = slots[k].localPiece();
        advanceSave();
    } else {
        openSlot();
    }
}

// ---- Both directions

void CloudFlow::openSlot() {
    try {
        serviceClient().openWithAutomaticConflictResolution(
            cloudSlots()[slot_].name, DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
            [this](SavedGameRequestStatus status, const SavedGameMetadata& game) { onOpened(status, game); });
    } catch (const std::exception&) {
        // No log line here: the flow that asked for the slot ends as a failure.
        finish(false);
    }
}

void CloudFlow::onOpened(SavedGameRequestStatus status, const SavedGameMetadata& game) {
    const bool saving = direction_ == Direction::Save;
    try {
        if (status != SavedGameRequestStatus::Success) {
            finish(false);
            return;
        }
        if (saving) {
            opened_[slot_++] = game;
            advanceSave();
        } else {
            state_ = State::Reading;
            readSlot(game);
        }
    } catch (const std::exception& e) {
        LogMgr::Error(saving ? "GameGoogleManager::OnSavedGameOpenedToSave="
                             : "GameGoogleManager::OnSavedGameOpenedToRead Error=",
                      e.what());
        finish(false);
    }
}

void CloudFlow::finish(bool success) {
    state_ = success ? State::Done : State::Failed;
    showLoading(direction_, false);
    if (!success) {
        direction_ == Direction::Save ? gc::showCloudSaveMessage(true) : gc::showCloudLoadMessage(true);
    } else if (direction_ == Direction::Load) {
        gc::returnToMenu();
    }
}

// ---- Saving: open every slot that has a piece, then commit them as one

void CloudFlow::advanceSave() {
    while (slot_ < pieces_.size() && pieces_[slot_].empty()) ++slot_;  // nothing to send for it
    if (slot_ < pieces_.size()) {
        openSlot();
    } else if (std::none_of(opened_.begin(), opened_.end(), [](const auto& g) { return g.has_value(); })) {
        finish(true);  // not one piece to send
    } else {
        commitAll();
    }
}

void CloudFlow::commitAll() {
    state_ = State::Committing;
    try {
        std::int64_t cloudPlayedMs = 0;
        for (const auto& game : opened_)
            if (game) cloudPlayedMs = std::max<std::int64_t>(cloudPlayedMs, game->totalTimePlayed.count());
        SavedGameMetadataUpdate update;
        update.playedTime = std::chrono::milliseconds(playedTimeMs(cloudPlayedMs));
        update.description = "Saved game at " + dateTimeText();
        std::vector<SlotCommit> commits;
        for (std::size_t k = 0; k < opened_.size(); ++k)
            if (opened_[k]) commits.push_back(SlotCommit{*opened_[k], update, utf8Bytes(pieces_[k])});
        const float playNow = ClsData::G_GameTotPlayTime;
        serviceClient().commitUpdates(std::move(commits),
                                      [this, playNow](SavedGameRequestStatus status, const std::vector<SavedGameMetadata>&) {
                                          if (status == SavedGameRequestStatus::Success) playSyncedAt_ = playNow;
                                          onCommitted(status);
                                      });
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::SaveGame=", e.what());
        finish(false);
    }
}

void CloudFlow::onCommitted(SavedGameRequestStatus status) {
    try {
        finish(status == SavedGameRequestStatus::Success);
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::OnSavedGameWritten=", e.what());
        finish(false);
    }
}

// ---- Loading: read every slot, check every piece, then rewrite and apply

void CloudFlow::readSlot(const SavedGameMetadata& game) {
    try {
        serviceClient().readBinaryData(game, [this](SavedGameRequestStatus status, const std::vector<std::uint8_t>& data) {
            onRead(status, data);
        });
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::LoadGameData Error=", e.what());
        finish(false);
    }
}

void CloudFlow::onRead(SavedGameRequestStatus status, const std::vector<std::uint8_t>& data) {
    try {
        if (status != SavedGameRequestStatus::Success) {
            finish(false);
            return;
        }
        pieces_[slot_++] = utf8Text(data);  // a slot never written reads as no data
        if (slot_ < pieces_.size()) {
            state_ = State::Opening;
            openSlot();
        } else {
            restoreAll();
        }
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::OnSavedGameDataRead Error=", e.what());
        finish(false);
    }
}

void CloudFlow::restoreAll() {
    if (std::all_of(pieces_.begin(), pieces_.end(), [](const std::string& p) { return p.empty(); }))
        throw CloudPieceError("no slot of the cloud copy holds a saved game");
    const std::vector<CloudSlot>& slots = cloudSlots();
    std::vector<Restore> restores;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        if (pieces_[k].empty()) continue;  // never written: nothing to apply
        try {
            restores.push_back(slots[k].check(pieces_[k]));
        } catch (const std::exception& e) {
            LogMgr::Error(slots[k].checkErrorLabel, e.what());
            finish(false);
            return;
        }
    }
    std::vector<FileRewrite> files;
    for (const Restore& restore : restores) files.insert(files.end(), restore.files.begin(), restore.files.end());
    try {
        rewriteTogether(files);
    } catch (const FileRewriteError& e) {
        LogMgr::Error(e.label, e.what());
        finish(false);
        return;
    }
    for (const Restore& restore : restores) restore.apply();
    // Stars, locks and totals are recounted from the files just written.
    gc::reloadStageLists();
    gc::refreshStarSummary();
    playSyncedAt_ = ClsData::G_GameTotPlayTime;
    finish(true);
}

}  // namespace services
