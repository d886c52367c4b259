/*
 * Answers each request that carries a callback with a fixed failure put on the CompletionQueue, so
 * the callback does not run inside the call that passed it. The closures own their callback and
 * capture nothing of the service.
 */
#include "services/web/OfflineGameServices.h"

#include "engine/Translation.h"
#include "services/CompletionQueue.h"

namespace services {

void OfflineGameServices::authenticate(std::function<void(bool success, const std::string& error)> done) {
    queue_.deliverLater([done = std::move(done)] { done(false, signInProblemText(SignInProblem::Unreachable)); });
}

void OfflineGameServices::reportScore(std::int64_t, const std::string&, std::function<void(bool)> done) {
    queue_.deliverLater([done = std::move(done)] { done(false); });
}

void OfflineGameServices::loadScores(const std::string&,
                                     std::function<void(const std::vector<LeaderboardEntry>&)> done) {
    // The callback has no error argument, so a failed load looks to it like an empty board.
    queue_.deliverLater([done = std::move(done)] { done({}); });
}

void OfflineGameServices::openWithAutomaticConflictResolution(const std::string& filename, DataSource,
                                                              ConflictResolutionStrategy, OpenCallback done) {
    // The name is copied into the closure because the caller's string may be gone when it runs.
    queue_.deliverLater([filename, done = std::move(done)] {
        SavedGameMetadata game;
        game.filename = filename;
        done(SavedGameRequestStatus::TimeoutError, game);
    });
}

void OfflineGameServices::commitUpdates(std::vector<SlotCommit>, CommitAllCallback done) {
    queue_.deliverLater([done = std::move(done)] { done(SavedGameRequestStatus::TimeoutError, {}); });
}

// The commits are not looked at or kept, so a caller that wants to retry must still hold its own
// data.
void OfflineGameServices::replaceSlots(std::vector<SlotCommit>, CommitAllCallback done) {
    queue_.deliverLater([done = std::move(done)] { done(SavedGameRequestStatus::TimeoutError, {}); });
}

void OfflineGameServices::readBinaryData(const SavedGameMetadata&, ReadCallback done) {
    queue_.deliverLater([done = std::move(done)] { done(SavedGameRequestStatus::TimeoutError, {}); });
}

}  // namespace services
