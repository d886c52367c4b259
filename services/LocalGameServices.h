#pragma once
// Our game-services client: a local account kept in a SQLite database beside the game's data
// folder. Sign-in succeeds against that account unless a fault switch says otherwise (see
// ServiceFaults); every completion reaches the main thread in a later frame through the queue.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/GameServicesClient.h"
#include "services/LocalAccountStore.h"
#include "services/OpenedSlots.h"

namespace services {

class CompletionQueue;

// A board of the game as the service knows it: its identifier and the title its screen shows.
struct BoardDefinition {
    std::string id;
    std::string title;
};

struct LocalGameServicesStats {
    int authenticateCalls = 0;
    int signIns = 0;
    int scoresPosted = 0;
    int scoreLoads = 0;
    int leaderboardScreens = 0;
    int slotsOpened = 0;
    int slotsCommitted = 0;
    int slotsRead = 0;
};

class LocalGameServices : public GameServicesClient {
public:
    static constexpr const char* kDatabaseFileName = "GameServices.sqlite";
    static constexpr int kDefaultPageSize = 25;

    // databasePath: the account database; displayName: the player's name ("" for the system
    // user name). The database is opened at the first sign-in.
    LocalGameServices(CompletionQueue& queue, std::string databasePath, std::string displayName,
                      std::vector<BoardDefinition> boards);
    ~LocalGameServices() override;

    void initialize(const ClientConfiguration& configuration) override;
    void activate() override { active_ = true; }
    void authenticate(std::function<void(bool, const std::string&)> done) override;
    void signOut() override;
    bool isAuthenticated() const override { return player_.has_value(); }
    std::string localUserId() const override { return player_ ? player_->playerId : std::string(); }
    std::string localUserName() const override { return player_ ? player_->displayName : std::string(); }
    SignInFailure lastSignInFailure() const override { return lastFailure_; }

    void reportScore(std::int64_t score, const std::string& boardId, std::function<void(bool)> done) override;
    void loadScores(const std::string& boardId,
                    std::function<void(const std::vector<LeaderboardEntry>&)> done) override;
    void showLeaderboardUI() override;

    void openWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                             ConflictResolutionStrategy strategy, OpenCallback done) override;
    void commitUpdates(std::vector<SlotCommit> commits, CommitAllCallback done) override;
    void replaceSlots(std::vector<SlotCommit> commits, CommitAllCallback done) override;
    void readBinaryData(const SavedGameMetadata& game, ReadCallback done) override;

    void setLeaderboardScreen(LeaderboardScreen* screen) override { screen_ = screen; }
    const LocalGameServicesStats& stats() const { return stats_; }
    const std::string& databasePath() const { return databasePath_; }
    bool active() const { return active_; }
    bool initialized() const { return initialized_; }
    // The account database (opened on demand); throws StoreError when it cannot be opened.
    LocalAccountStore& store();

    // The name the account shows: the configured one, else the system user's, else "Player".
    static std::string systemUserName();

    // Formats a score the way the service shows it ("1,234,567").
    static std::string formatScore(std::int64_t value);

private:
    // Both commits: replacing keeps the slot set it replaces as the previous slots.
    void commitSet(std::vector<SlotCommit> commits, CommitAllCallback done, bool replacing);
    void debug(const std::string& line) const;
    std::vector<LeaderboardEntry> defaultPage(const std::string& boardId);
    std::vector<LeaderboardSummary> summaries();

    CompletionQueue& queue_;
    std::string databasePath_;
    std::string configuredName_;
    std::vector<BoardDefinition> boards_;
    ClientConfiguration configuration_;
    bool initialized_ = false;
    bool active_ = false;
    std::unique_ptr<LocalAccountStore> store_;
    std::optional<StoredProfile> player_;
    OpenedSlots openSlots_;
    SignInFailure lastFailure_;
    LeaderboardScreen* screen_ = nullptr;
    LocalGameServicesStats stats_;
};

}  // namespace services
