#pragma once
// The browser build's game services until it talks to lumen-server: no account can be reached.
// Every call completes on the main thread, a frame later, exactly as calls to a server that does
// not answer complete on the desktop (sign-in Unreachable, posts not recorded, empty boards,
// saved games TimeoutError), so the game shows its own "cannot reach" messages and loses nothing.
#include "services/GameServicesClient.h"

namespace services {

class CompletionQueue;

class OfflineGameServices : public GameServicesClient {
public:
    explicit OfflineGameServices(CompletionQueue& queue) : queue_(queue) {}

    void initialize(const ClientConfiguration&) override {}
    void activate() override {}
    void authenticate(std::function<void(bool success, const std::string& error)> done) override;
    void signOut() override {}
    bool isAuthenticated() const override { return false; }
    std::string localUserId() const override { return {}; }
    std::string localUserName() const override { return {}; }
    SignInFailure lastSignInFailure() const override { return {SignInProblem::Unreachable, {}}; }
    bool serverReachable() const override { return false; }
    void reportScore(std::int64_t score, const std::string& boardId, std::function<void(bool)> done) override;
    void loadScores(const std::string& boardId,
                    std::function<void(const std::vector<LeaderboardEntry>&)> done) override;
    void showLeaderboardUI() override {}
    void setLeaderboardScreen(LeaderboardScreen*) override {}
    void openWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                             ConflictResolutionStrategy strategy, OpenCallback done) override;
    void commitUpdates(std::vector<SlotCommit> commits, CommitAllCallback done) override;
    void replaceSlots(std::vector<SlotCommit> commits, CommitAllCallback done) override;
    void readBinaryData(const SavedGameMetadata& game, ReadCallback done) override;

private:
    CompletionQueue& queue_;
};

}  // namespace services
