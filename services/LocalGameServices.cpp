#include "services/LocalGameServices.h"

#include "engine/Translation.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "engine/Platform.h"
#include "services/CompletionQueue.h"
#include "services/ServiceFaults.h"
#include "services/ServiceTexts.h"

namespace services {

const char* statusName(SavedGameRequestStatus status) {
    switch (status) {
        case SavedGameRequestStatus::Success: return "Success";
        case SavedGameRequestStatus::TimeoutError: return "TimeoutError";
        case SavedGameRequestStatus::InternalError: return "InternalError";
        case SavedGameRequestStatus::AuthenticationError: return "AuthenticationError";
        case SavedGameRequestStatus::BadInputError: return "BadInputError";
        case SavedGameRequestStatus::ConflictError: return "ConflictError";
        case SavedGameRequestStatus::TooManyRequestsError: return "TooManyRequestsError";
    }
    return "InternalError";
}

namespace {

SavedGameMetadata metadataOf(const StoredSlot& slot, bool open) {
    SavedGameMetadata game;
    game.filename = slot.name;
    game.description = slot.description;
    game.totalTimePlayed = std::chrono::milliseconds(slot.playedMs);
    game.lastModifiedMs = slot.modifiedMs;
    game.revision = slot.revision;
    game.isOpen = open;
    game.device = slot.device;
    return game;
}

}  // namespace

LocalGameServices::LocalGameServices(CompletionQueue& queue, std::string databasePath, std::string displayName,
                                     std::vector<BoardDefinition> boards)
    : queue_(queue),
      databasePath_(std::move(databasePath)),
      configuredName_(std::move(displayName)),
      boards_(std::move(boards)) {}

LocalGameServices::~LocalGameServices() = default;

std::string LocalGameServices::systemUserName() {
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr && *entry->pw_name)
        return entry->pw_name;
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
    return "Player";
}

std::string LocalGameServices::formatScore(std::int64_t value) { return formatGroupedScore(value); }

void LocalGameServices::debug(const std::string& line) const {
    if (configuration_.debugLog) engine::consoleLog("[game services] " + line);
}

LocalAccountStore& LocalGameServices::store() {
    if (!store_) store_ = std::make_unique<LocalAccountStore>(databasePath_);
    return *store_;
}

void LocalGameServices::initialize(const ClientConfiguration& configuration) {
    configuration_ = configuration;
    initialized_ = true;
    debug("initialised, account database " + databasePath_);
}

void LocalGameServices::authenticate(std::function<void(bool, const std::string&)> done) {
    bool ok = false;
    bool switchedOff = false;
    std::string error;
    ++stats_.authenticateCalls;
    if (!initialized_) {
        error = "client not initialised";
    } else if (ServiceFaults::consume(ServiceFault::SignIn)) {
        error = "sign-in switched off";
        switchedOff = true;
    } else {
        try {
            const std::string name = configuredName_.empty() ? systemUserName() : configuredName_;
            player_ = store().signIn(name);
            ok = true;
            ++stats_.signIns;
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!ok) player_.reset();
    // The fault switch stands for a service that does not answer.
    lastFailure_ =
        ok ? SignInFailure{} : SignInFailure{switchedOff ? SignInProblem::Unreachable : SignInProblem::Refused, {}};
    debug(ok ? "signed in as " + player_->displayName : "sign-in failed: " + error);
    queue_.deliverLater([done = std::move(done), ok, error] { done(ok, error); });
}

void LocalGameServices::signOut() {
    player_.reset();
    openSlots_.clear();
    debug("signed out");
}

void LocalGameServices::reportScore(std::int64_t score, const std::string& boardId, std::function<void(bool)> done) {
    bool ok = false;
    if (player_ && !ServiceFaults::consume(ServiceFault::Post)) {
        try {
            store().postScore(boardId, *player_, score);
            ok = true;
            ++stats_.scoresPosted;
        } catch (const std::exception& e) {
            debug(std::string("score post failed: ") + e.what());
        }
    }
    debug("post " + std::to_string(score) + " to " + boardId + (ok ? ": recorded" : ": failed"));
    queue_.deliverLater([done = std::move(done), ok] { done(ok); });
}

std::vector<LeaderboardEntry> LocalGameServices::defaultPage(const std::string& boardId) {
    std::vector<LeaderboardEntry> page;
    LocalAccountStore& account = store();
    int rank = 0;
    bool playerListed = false;
    for (const StoredScore& s : account.topScores(boardId, kDefaultPageSize)) {
        page.push_back({s.playerId, s.displayName, s.score, formatScore(s.score), ++rank});
        playerListed = playerListed || s.playerId == player_->playerId;
    }
    // The default page always holds the player's own entry when there is one.
    if (!playerListed) {
        if (const auto own = account.scoreOf(boardId, player_->playerId)) {
            page.push_back({own->playerId, own->displayName, own->score, formatScore(own->score),
                            account.rankOf(boardId, own->score)});
        }
    }
    return page;
}

void LocalGameServices::loadScores(const std::string& boardId,
                                   std::function<void(const std::vector<LeaderboardEntry>&)> done) {
    std::vector<LeaderboardEntry> page;
    if (player_ && !ServiceFaults::consume(ServiceFault::Load)) {
        try {
            page = defaultPage(boardId);
            ++stats_.scoreLoads;
        } catch (const std::exception& e) {
            debug(std::string("score load failed: ") + e.what());
            page.clear();
        }
    }
    debug("load " + boardId + ": " + std::to_string(page.size()) + " entries");
    queue_.deliverLater([done = std::move(done), page = std::move(page)] { done(page); });
}

std::vector<LeaderboardSummary> LocalGameServices::summaries() {
    std::vector<LeaderboardSummary> list;
    LocalAccountStore& account = store();
    for (const BoardDefinition& board : boards_) {
        LeaderboardSummary summary;
        summary.boardId = board.id;
        summary.title = board.title;
        summary.entryCount = account.entryCount(board.id);
        if (const auto own = account.scoreOf(board.id, player_->playerId)) {
            summary.hasScore = true;
            summary.formattedValue = formatScore(own->score);
            summary.rank = account.rankOf(board.id, own->score);
        }
        list.push_back(std::move(summary));
    }
    return list;
}

void LocalGameServices::showLeaderboardUI() {
    if (!player_) {
        debug("leaderboard screen: no player signed in");
        if (screen_ != nullptr) screen_->showFailure(N_("Not signed in."));
        return;
    }
    try {
        auto list = summaries();
        ++stats_.leaderboardScreens;
        debug("leaderboard screen");
        queue_.deliverLater([this, list = std::move(list)] {
            if (screen_ != nullptr) screen_->showBoards(list);
        });
    } catch (const std::exception& e) {
        debug(std::string("leaderboard screen failed: ") + e.what());
        if (screen_ != nullptr) screen_->showFailure(N_("The boards could not be read. Try again later."));
    }
}

void LocalGameServices::openWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                                            ConflictResolutionStrategy strategy, OpenCallback done) {
    (void)source;  // the local account is its own cache and network
    SavedGameRequestStatus status = openRefusal(player_.has_value(), configuration_.enableSavedGames, filename);
    SavedGameMetadata game;
    game.filename = filename;
    if (status == SavedGameRequestStatus::Success) {
        try {
            // Versions are ranked by played time; the most recent write breaks ties either way.
            (void)strategy;
            game = metadataOf(store().openSlot(filename), true);
            openSlots_.remember(game);
            ++stats_.slotsOpened;
        } catch (const std::exception& e) {
            debug(std::string("open failed: ") + e.what());
            status = SavedGameRequestStatus::InternalError;
        }
    }
    debug("open " + filename + ": " + statusName(status));
    queue_.deliverLater([done = std::move(done), status, game] { done(status, game); });
}

void LocalGameServices::commitUpdates(std::vector<SlotCommit> commits, CommitAllCallback done) {
    commitSet(std::move(commits), std::move(done), false);
}

void LocalGameServices::replaceSlots(std::vector<SlotCommit> commits, CommitAllCallback done) {
    commitSet(std::move(commits), std::move(done), true);
}

void LocalGameServices::commitSet(std::vector<SlotCommit> commits, CommitAllCallback done, bool replacing) {
    SavedGameRequestStatus status =
        commits.empty() ? SavedGameRequestStatus::BadInputError : SavedGameRequestStatus::Success;
    std::vector<SlotWrite> writes;
    for (const SlotCommit& commit : commits) {
        if (status != SavedGameRequestStatus::Success) break;
        status = openSlots_.commitStatus(player_.has_value(), commit.game, commit.data.size());
        // Each slot of the commit counts as one call of the service, so a fault can hit any of them.
        if (status == SavedGameRequestStatus::Success && ServiceFaults::consume(ServiceFault::Commit))
            status = SavedGameRequestStatus::InternalError;
        writes.push_back(SlotWrite{commit.game.filename, commit.game.revision, commit.data,
                                   commit.update.description.value_or(commit.game.description),
                                   commit.update.playedTime.value_or(commit.game.totalTimePlayed).count(),
                                   commit.update.device.value_or(commit.game.device)});
    }
    std::vector<SavedGameMetadata> written;
    if (status == SavedGameRequestStatus::Success) {
        try {
            for (const StoredSlot& slot :
                 store().commitSlots(writes, LocalAccountStore::OverOther::Refuse,
                                     replacing ? LocalAccountStore::Previous::Keep : LocalAccountStore::Previous::Drop))
                written.push_back(metadataOf(slot, false));
            for (const SlotCommit& commit : commits)
                openSlots_.close(commit.game.filename);  // a commit closes the slot
            stats_.slotsCommitted += static_cast<int>(commits.size());
        } catch (const SlotConflict& e) {
            debug(std::string("commit refused: ") + e.what());
            status = SavedGameRequestStatus::ConflictError;
        } catch (const std::exception& e) {
            debug(std::string("commit failed: ") + e.what());
            status = SavedGameRequestStatus::InternalError;
            written.clear();
        }
    }
    std::string names;
    for (const SlotCommit& commit : commits)
        names +=
            (names.empty() ? "" : ", ") + commit.game.filename + " (" + std::to_string(commit.data.size()) + " bytes)";
    debug("commit " + names + ": " + statusName(status));
    queue_.deliverLater([done = std::move(done), status, written = std::move(written)] { done(status, written); });
}

void LocalGameServices::readBinaryData(const SavedGameMetadata& game, ReadCallback done) {
    SavedGameRequestStatus status = openSlots_.readStatus(player_.has_value(), game);
    if (status == SavedGameRequestStatus::Success && ServiceFaults::consume(ServiceFault::Read))
        status = SavedGameRequestStatus::InternalError;
    std::vector<std::uint8_t> data;
    if (status != SavedGameRequestStatus::Success) {
        // refused, or a read fault: no data
    } else if (game.revision != 0) {  // a slot never written reads as no data
        try {
            const auto slot = store().readSlot(game.revision);
            if (!slot || slot->data.size() > LocalAccountStore::kMaxSlotBytes) {
                debug("read " + game.filename + ": the stored version is gone or too large");
                status = SavedGameRequestStatus::InternalError;
            } else {
                data = slot->data;
                ++stats_.slotsRead;
            }
        } catch (const std::exception& e) {
            debug(std::string("read failed: ") + e.what());
            status = SavedGameRequestStatus::InternalError;
        }
    } else {
        ++stats_.slotsRead;
    }
    debug("read " + game.filename + " (" + std::to_string(data.size()) + " bytes): " + statusName(status));
    queue_.deliverLater([done = std::move(done), status, data = std::move(data)] { done(status, data); });
}

}  // namespace services
