#pragma once
// Our game-services client for lumen-server: the account, the three boards and the four saved-game
// slots of the local service, over the server's HTTP/JSON API. Every request runs on the client's
// worker thread, in the order the game asked, each within one deadline; what the game reads (who is
// signed in, the slots it opened) lives on the main thread and changes only when a completion
// lands there, in a later frame than the call. The fault switches are consumed at the call, as the
// local service does, so `fail NAME` and LUMEN_SERVICES_FAIL act the same on both back ends.
//
// Sign-in is silent: the installation's device identity (DeviceIdentity) makes or finds its
// account. An account given a name and password can be signed in to from another installation;
// that session's token is kept in the device identity file, so the next start signs in to the
// same account until it signs out or the server drops the session.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/GameServicesClient.h"
#include "services/LocalGameServices.h"
#include "services/OpenedSlots.h"

namespace services {

class CompletionQueue;

struct ServerSettings {
    std::string url;                          // https://host[:port][/base], or http:// for a server on this machine
    std::string caFile;                       // a PEM bundle for a private server's certificate; "" for the system's
    std::chrono::milliseconds timeout{5000};  // the whole of each request
};

// What the leaderboard screen shows of one board.
struct BoardPage {
    std::string boardId;
    int playerCount = 0;
    std::vector<LeaderboardEntry> top;       // the best entries, with names and ranks
    std::vector<LeaderboardEntry> aroundMe;  // the player's entry with its neighbours; empty without a score
};

struct ServerGameServicesStats {
    int requests = 0;   // HTTP requests sent
    int failures = 0;   // requests with no answer or an error status
    int conflicts = 0;  // slot sets refused with 409: another installation wrote first
};

class ServerGameServices : public GameServicesClient {
public:
    static constexpr int kDefaultPageSize = LocalGameServices::kDefaultPageSize;
    static constexpr std::size_t kMaxReplyBytes = std::size_t{4} << 20;
    static constexpr int kMaxNestingDepth = 16;

    // identityPath: the device identity file ("" keeps one for the run only); displayName: the
    // account's name at its first sign-in ("" for the system user name).
    ServerGameServices(CompletionQueue& queue, ServerSettings settings, std::string identityPath,
                       std::string displayName, std::vector<BoardDefinition> boards);
    // Cuts off the request in flight and drops what is still queued; waits for nothing else.
    ~ServerGameServices() override;

    void initialize(const ClientConfiguration& configuration) override;
    void activate() override { active_ = true; }
    void authenticate(std::function<void(bool, const std::string&)> done) override;
    void signOut() override;
    bool isAuthenticated() const override { return player_.has_value(); }
    std::string localUserId() const override { return player_ ? player_->accountId : std::string(); }
    std::string localUserName() const override { return player_ ? player_->displayName : std::string(); }
    SignInFailure lastSignInFailure() const override { return lastFailure_; }
    bool serverReachable() const override { return reachable_; }

    void reportScore(std::int64_t score, const std::string& boardId, std::function<void(bool)> done) override;
    bool verifiesStageResults() const override { return true; }
    void reportStageResult(const StageResultClaim& claim, std::function<void(const StageResultReply&)> done) override;
    void loadStageResults(std::function<void(const std::optional<VerifiedStageResults>&)> done) override;
    void reportDailyResult(const DailyResultClaim& claim, std::function<void(const DailyResultReply&)> done) override;
    void loadDailyDay(const std::string& date, std::function<void(const std::optional<DailyDayPage>&)> done) override;
    void loadScores(const std::string& boardId,
                    std::function<void(const std::vector<LeaderboardEntry>&)> done) override;
    void showLeaderboardUI() override;
    void setLeaderboardScreen(LeaderboardScreen* screen) override { screen_ = screen; }

    void openWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                             ConflictResolutionStrategy strategy, OpenCallback done) override;
    void commitUpdates(std::vector<SlotCommit> commits, CommitAllCallback done) override;
    void replaceSlots(std::vector<SlotCommit> commits, CommitAllCallback done) override;
    void readBinaryData(const SavedGameMetadata& game, ReadCallback done) override;

    // ---- The account screen. Each completes with "" on success, else the message to show.
    using AccountDone = std::function<void(const std::string& error)>;
    // Gives the signed-in account a name and password, so another installation can sign in to it.
    void giveCredentials(const std::string& name, const std::string& password, AccountDone done);
    // Gives the signed-in account another display name, as the server normalises it.
    void setDisplayName(const std::string& name, AccountDone done);
    // Signs in to the account with that name and password in place of the one signed in.
    void signInWithPassword(const std::string& name, const std::string& password, AccountDone done);
    // The name the account was given ("" when none, or not signed in).
    std::string loginName() const { return player_ ? player_->loginName : std::string(); }

    // The board's top entries and the player's neighbours; done gets nullopt when it could not be loaded.
    void loadBoardPage(const std::string& boardId, int radius,
                       std::function<void(const std::optional<BoardPage>&)> done);

    const ServerSettings& settings() const { return settings_; }
    ServerGameServicesStats stats() const;

    class Worker;  // the requests, on their own thread

private:
    // Both commits: replacing keeps the slot set it replaces as the previous slots.
    void commitSet(std::vector<SlotCommit> commits, CommitAllCallback done, bool replacing);
    struct Player {
        std::string accountId;
        std::string displayName;
        std::string loginName;
    };
    // Runs work on the worker; land runs on the main thread in a later frame with its result.
    template <class Result>
    void run(std::function<Result(Worker&)> work, std::function<void(Result&)> land);
    void debug(const std::string& line) const;

    CompletionQueue& queue_;
    ServerSettings settings_;
    const std::string identityPath_;
    std::vector<BoardDefinition> boards_;
    ClientConfiguration configuration_;
    bool initialized_ = false;
    bool active_ = false;
    std::optional<Player> player_;
    OpenedSlots openSlots_;
    SignInFailure lastFailure_;
    bool reachable_ = true;  // as of the last completion that landed
    LeaderboardScreen* screen_ = nullptr;
    std::shared_ptr<bool> alive_;  // false once this client is gone: its completions are dropped
    std::shared_ptr<Worker> worker_;
};

}  // namespace services
