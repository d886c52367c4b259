#pragma once
// What the game asks of a game-services account: sign-in, the local player, leaderboard posts and
// loads, the leaderboard screen, and saved games (open a named slot, commit, read). Every
// completion runs on the main thread in a later frame than the call that asked for it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct ClientConfiguration {
    bool enableSavedGames = false;
    bool debugLog = false;  // the client writes its operations to the console
};

// ---- Leaderboards

struct LeaderboardEntry {
    std::string userId;
    std::string userName;
    std::int64_t value = 0;
    std::string formattedValue;  // the value as the service shows it ("12,345")
    int rank = 0;                // 1 for the best score
};

// One board as the leaderboard screen lists it.
struct LeaderboardSummary {
    std::string boardId;
    std::string title;
    bool hasScore = false;       // the player has posted to this board
    std::string formattedValue;  // the player's score
    int rank = 0;                // the player's rank
    int entryCount = 0;          // players on the board
};

// The service's leaderboard screen, drawn by the game's UI.
class LeaderboardScreen {
public:
    virtual ~LeaderboardScreen() = default;
    virtual void showBoards(const std::vector<LeaderboardSummary>& boards) = 0;
    virtual bool isShowing() const = 0;
    // Opens the screen at once with "Loading..." until showBoards or showFailure.
    virtual void showLoading() {}
    // The boards could not be shown: message says why (a translatable text).
    virtual void showFailure(const std::string& message) { (void)message; }
};

// ---- Stage results with their lines of play

// A stage's best, claimed with the line of play that reached it (rules/PlayLine.h).
struct StageResultClaim {
    char set = 'S';  // 'S' or 'B'
    int stage = 0;   // zero-based index in its set
    std::string line;
    int score = 0;
    int beadsCleared = 0;
};

struct VerifiedStageResult {
    char set = 'S';
    int stage = 0;
    int score = 0;
    int beadsCleared = 0;
    int stars = 0;
};

enum class StageResultVerdict {
    Kept,         // replayed and kept: the stage's new verified best
    AlreadyHeld,  // the account's verified best of the stage is as good: nothing changed
    Refused,      // the line does not prove the claim: sending it again cannot help
    Failed,       // no answer or not signed in: worth sending again later
};

// The account's verified results, and which sets' star boards take verified results only (the
// others take star counts).
struct VerifiedStageResults {
    std::vector<VerifiedStageResult> results;
    bool verifiesS = false;
    bool verifiesB = false;
};

struct StageResultReply {
    StageResultVerdict verdict = StageResultVerdict::Failed;
    VerifiedStageResult best;     // the verified best after the post (Kept, AlreadyHeld)
    std::int64_t starTotal = -1;  // the set's verified stars of the account; -1 when not told
    std::string error;
};

// ---- The daily board

// A day's best, claimed with its line of play on the board of the day (rules/DailyBoard.h).
struct DailyResultClaim {
    std::string date;  // "YYYY-MM-DD", the UTC day of the board
    std::string line;
    int score = 0;
    int beadsCleared = 0;
};

// The player's standing on a day's board, as the server counts it.
struct DailyStanding {
    int score = 0;
    int stars = 0;
    std::int64_t rank = 0;
    std::int64_t playerCount = 0;
    int percentile = 0;  // the share of the day's players at or below the player, whole percent
    int streak = 0;      // days in a row with a result, ending at the day
};

enum class DailyVerdict {
    Kept,     // replayed and kept (or no better than the day's best, which stays): standing holds the day
    Refused,  // the line does not prove the claim, or the day takes no results any more: never again
    Failed,   // no answer or not signed in: worth sending again while the day is open
};

struct DailyResultReply {
    DailyVerdict verdict = DailyVerdict::Failed;
    DailyStanding standing;
    std::string error;
};

struct DailyTopEntry {
    std::int64_t rank = 0;
    std::string displayName;
    int score = 0;
    int stars = 0;
};

// A day's board as the server shows it: its top and the player's standing (none before a result).
struct DailyDayPage {
    std::string date;
    std::string layout;
    std::int64_t playerCount = 0;
    std::vector<DailyTopEntry> top;
    std::optional<DailyStanding> me;
};

// ---- Why a sign-in did not succeed

enum class SignInProblem {
    None,
    Unreachable,   // no answer: the server is down, cut off or too slow
    TooManyTries,  // refused for now (rate-limited); retryAfter says for how long
    Busy,          // the server answered that it cannot serve now
    Refused,       // the server refused this identity, or the client could not ask
};

struct SignInFailure {
    SignInProblem problem = SignInProblem::None;
    std::chrono::seconds retryAfter{0};  // the server's Retry-After; 0 when none
};

// The text a player reads for a sign-in problem ("" for none).
const char* signInProblemText(SignInProblem problem);

// ---- Saved games

// ConflictError: a slot of the commit was written by another installation since it was opened
// (open it again, merge, commit again); TooManyRequestsError: the service turned the call away
// for a while.
enum class SavedGameRequestStatus {
    Success,
    TimeoutError,
    InternalError,
    AuthenticationError,
    BadInputError,
    ConflictError,
    TooManyRequestsError
};
enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };
enum class ConflictResolutionStrategy { UseLongestPlaytime, UseMostRecentlySaved };

const char* statusName(SavedGameRequestStatus status);

struct SavedGameMetadata {
    std::string filename;
    std::string description;
    std::chrono::milliseconds totalTimePlayed{0};
    std::int64_t lastModifiedMs = 0;  // milliseconds since the epoch; 0 for a slot never written
    std::int64_t revision = 0;        // the stored version this handle refers to; 0 when none
    bool isOpen = false;
    std::string device;  // the device that wrote it; "" when unknown (an older slot)
};

// The metadata changes that go with a commit; an unset field keeps its value.
struct SavedGameMetadataUpdate {
    std::optional<std::string> description;
    std::optional<std::chrono::milliseconds> playedTime;
    std::optional<std::string> device;
};

// One slot's part of a commit of several slots.
struct SlotCommit {
    SavedGameMetadata game;  // as the open returned it
    SavedGameMetadataUpdate update;
    std::vector<std::uint8_t> data;
};

using OpenCallback = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;
using CommitCallback = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;
using CommitAllCallback = std::function<void(SavedGameRequestStatus, const std::vector<SavedGameMetadata>&)>;
using ReadCallback = std::function<void(SavedGameRequestStatus, const std::vector<std::uint8_t>&)>;

// What refuses the opening of a saved-game slot on every back end: nobody signed in, saved games
// switched off or a slot name the store cannot hold, or an injected open fault. Success when none.
SavedGameRequestStatus openRefusal(bool signedIn, bool savedGamesEnabled, const std::string& filename);

class GameServicesClient {
public:
    virtual ~GameServicesClient() = default;

    // Configure and make this client the active platform.
    virtual void initialize(const ClientConfiguration& configuration) = 0;
    virtual void activate() = 0;

    // Identity.
    virtual void authenticate(std::function<void(bool success, const std::string& error)> done) = 0;
    virtual void signOut() = 0;
    virtual bool isAuthenticated() const = 0;
    virtual std::string localUserId() const = 0;
    virtual std::string localUserName() const = 0;
    // Why the last sign-in failed (None after a success or before any).
    virtual SignInFailure lastSignInFailure() const { return {}; }
    // False while the last request had no answer from the server; true for a local account.
    virtual bool serverReachable() const { return true; }

    // Leaderboards. A post completes with false when it was not recorded; a load completes with
    // the board's default page (empty when it could not be loaded).
    virtual void reportScore(std::int64_t score, const std::string& boardId, std::function<void(bool)> done) = 0;
    virtual void loadScores(const std::string& boardId,
                            std::function<void(const std::vector<LeaderboardEntry>&)> done) = 0;
    // True when the back end may hold star boards that take verified stage results only
    // (loadStageResults tells which): on those the star counts are never posted, each stage's best
    // goes with its line of play (reportStageResult). A back end whose boards all take counts is
    // never asked for the two calls below, which then complete Failed.
    virtual bool verifiesStageResults() const { return false; }
    virtual void reportStageResult(const StageResultClaim& claim, std::function<void(const StageResultReply&)> done) {
        (void)claim;
        done({});
    }
    // The account's verified stage results; nullopt when they could not be loaded.
    virtual void loadStageResults(std::function<void(const std::optional<VerifiedStageResults>&)> done) {
        done(std::nullopt);
    }
    // The daily board: a day's result with its line, and a day's top and standing. A back end
    // without a server completes Failed and nullopt.
    virtual void reportDailyResult(const DailyResultClaim& claim, std::function<void(const DailyResultReply&)> done) {
        (void)claim;
        done({});
    }
    virtual void loadDailyDay(const std::string& date, std::function<void(const std::optional<DailyDayPage>&)> done) {
        (void)date;
        done(std::nullopt);
    }
    // Shows every board of the game; shows nothing while no player is signed in.
    virtual void showLeaderboardUI() = 0;
    // Where showLeaderboardUI shows the boards (none: it shows nothing).
    virtual void setLeaderboardScreen(LeaderboardScreen* screen) = 0;

    // Saved games.
    virtual void openWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                                     ConflictResolutionStrategy strategy, OpenCallback done) = 0;
    // One slot: a set of one (commitUpdates).
    void commitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      std::vector<std::uint8_t> data, CommitCallback done);
    // Commits several opened slots as one: every slot gets its new version, or (on any failure)
    // none does and each keeps the version it had. A slot written by another installation since it
    // was opened fails the whole commit with ConflictError.
    virtual void commitUpdates(std::vector<SlotCommit> commits, CommitAllCallback done) = 0;
    // The same commit when the player chose this copy over the account's: the slot set it
    // replaces is kept aside as the account's previous slots until the next ordinary commit.
    virtual void replaceSlots(std::vector<SlotCommit> commits, CommitAllCallback done) = 0;
    virtual void readBinaryData(const SavedGameMetadata& game, ReadCallback done) = 0;
};

}  // namespace services
