#pragma once
// The online-services component: sign-in to the game-services account, the version check against
// the realtime database, the three leaderboards, the cloud save and load over four saved-game
// slots, and the first advertising service's banner and interstitial. One instance in the scene.
//
// Every service completion arrives on the main thread in a later frame; the cloud flows are small
// state machines advanced only by those completions.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/SingleInstance.h"
#include "services/CloudFlow.h"
#include "services/GameServicesClient.h"
#include "services/MobileAds.h"
#include "services/RealtimeDatabase.h"

namespace services {
class CompletionQueue;
class ServerGameServices;
class SignInChoice;
}  // namespace services

class GameGoogleManager : public engine::Component, public engine::SingleInstance<GameGoogleManager> {
public:
    // CloudSaveData values besides the slot steps 1 to 4.
    static constexpr int kCloudAllDone = services::CloudFlow::kAllDone;
    static constexpr int kCloudFailed = services::CloudFlow::kFailed;

    // ---- Settings, taken from the build configuration at creation when left empty
    std::string DatabaseUrl;              // realtime database holding ZQVersion
    std::string Appurl;                   // the game's store page
    std::string LeaderboardIdS;           // S-set stars board
    std::string LeaderboardIdB;           // B-set stars board
    std::string LeaderboardIdEndless;     // endless best board
    std::string android_interstitial_id;  // first advertising service's interstitial unit

    // ---- Set with the scene (optional)
    // The game-services client; a local account in the persistent folder when none is given.
    std::unique_ptr<services::GameServicesClient> client;
    // The leaderboard screen; built under the canvas at start when the scene gives none.
    services::LeaderboardScreen* LeaderboardScreen = nullptr;

    // ---- State
    bool GAuthented = false;  // signed in, as far as this component knows

    // First advertising service: the interstitial is created by RequestInterstitialAd; the
    // banner handle is never created.
    std::unique_ptr<services::InterstitialAd> interstitialAd;
    services::BannerView* bannerView = nullptr;

    GameGoogleManager();
    ~GameGoogleManager() override;

    void awake() override;
    void start() override;
    void update() override;  // the automatic cloud save, and the save at quit
    // While a quit waits for its save, every frame runs: the deadline is counted in real time.
    bool followsClock() const override { return quitAskedAt_.has_value(); }

    // ---- Sign-in and version check
    // A failed sign-in is tried again after 2, 4, 8, ... seconds (at most a minute, never sooner
    // than the server's Retry-After) until one succeeds, unless the player signed out.
    static constexpr double kFirstRetrySeconds = 2;
    static constexpr double kLongestRetrySeconds = 60;

    void SignIn();
    // The player's sign-out: remembered in the data folder, so nothing signs in again by itself.
    void SignOut();
    // The player's own sign-in to the device's account (the account screen); clears a sign-out.
    void SignInByPlayer(std::function<void(bool success)> then = {});
    bool CheckLogin() const;
    bool SignedOutByPlayer() const;
    // What the header names: the signed-in account's display name, else "Guest" (then guest is set).
    std::string PlayerName(bool* guest = nullptr) const;
    // The server could not be reached at the last request.
    bool Offline() const;
    // Why the last sign-in failed, as the player reads it ("" when it did not fail).
    std::string SignInProblemText() const;
    // Seconds until the next sign-in attempt; 0 when none is due.
    double SignInRetryDelay() const { return retryDelay_; }
    // The server back end's client, for the account screen; nullptr with the local account.
    services::ServerGameServices* serverClient();
    // After the account screen signed in or out: the name, the flag and the caches follow the client.
    void AccountChanged();
    void VersionCheck();
    void VersionCheckRecv(const services::DataSnapshot& snapshot);
    void RunAppUpGrade();  // opens Appurl and quits; catches nothing

    // ---- Leaderboards. The offers catch nothing: a failure passes to the caller.
    void ReportScore();
    void ReportScoreBScore();
    void ReportScoreBCount();
    void ReportScoreEndlessScore();
    void LoadScore();
    void LoadScoreBScore();
    void LoadScoreBCount();
    void LoadScoreEndlessScore();
    void ShowLeaderboardUI();

    // ---- Whose progress this is (services::progressowner)
    // The signed-in account as the data folder records it; "" while signed out.
    std::string AccountKey() const;
    // Signed in to the account the progress belongs to: only then are scores posted.
    bool ProgressIsOurs() const;
    // The answers to the question on progress of another account: merge it into the account
    // signed in (a save, then a load of the merged copy), or keep it apart for its own account and
    // play this account's progress (kept here from before, else loaded from its cloud save).
    void MergeProgressIntoAccount();
    void KeepProgressApart();

    // ---- Cloud save and load (the flow itself is services::CloudFlow)
    void SaveToCloudStart();
    void LoadFromCloudStart();
    // The copy chooser: reads the account's copy and shows it beside this device's; the answers
    // replace one with the other (services::CloudFlow::useDeviceCopy, useAccountCopy).
    void ChooseCopyStart();
    void UseDeviceCopy() { cloud_->useDeviceCopy(); }
    void UseAccountCopy() { cloud_->useAccountCopy(); }
    void CloseCopyChooser() { cloud_->closeChooser(); }
    // The copy of this device's progress that using the account's progress kept aside, until the
    // next successful save: when it was kept ("" while none is), and bringing it back (merged into
    // the progress held now, so nothing is lost; false, logged, when it could not, or while a
    // cloud flow runs).
    std::string ReplacedCopyKeptAt() const;
    bool RestoreReplacedCopy();
    bool Cloudflag() const;     // a cloud save or load is running
    int CloudSaveData() const;  // step of the flow: 1-4 next slot, 5 done, 9 failed
    const services::CloudFlow& cloudFlow() const { return *cloud_; }
    // At most one automatic save in this many seconds of game time.
    static constexpr double kAutoSaveInterval = 30;
    // Asks for an automatic save: it runs, without pop-ups, once the progress differs from what
    // the last save or load left and the interval since the last one has passed. Called by every
    // star-summary refresh (stage results, a new endless best).
    void RequestAutoSave();
    // The save at quit: when the player quits with progress the cloud does not hold yet, the quit
    // waits for a quiet save (or the flow already on its way, then the save), never longer than
    // this. Signed out, offline, with progress of another account or nothing new, it goes at once.
    static constexpr std::chrono::milliseconds kQuitSaveDeadline{2500};
    // Progress differs from what the last save or load left, and a save could carry it now.
    bool SaveDueAtQuit() const;
    // What the account screen says of the last save: "Saved N minutes ago", or why it failed ("" before any).
    std::string CloudSaveStatusText() const;
    // Checks a stage-set piece, rewrites the set's files and applies it; false (logged) when the
    // piece was rejected or a file could not be written, and then nothing of it is applied.
    bool FileBeadStageSListCloudToGame(const std::string& tmpstr);
    bool FileBeadStageBListCloudToGame(const std::string& tmpstr);

    // ---- First advertising service
    void ShowBannerAd();
    void RequestInterstitialAd();
    void ShowInterstitialAd();
    void HandleOnInterstitialAdClosed();

    // ---- For the runner and tests
    const services::RealtimeDatabase* database() const { return database_.get(); }
    int interstitialRequests() const { return interstitialRequests_; }
    int bannerAttempts() const { return bannerAttempts_; }
    // What the last version reply led to: "" before any, else "current", "nothing", "major", "minor".
    const std::string& lastVersionOffer() const { return lastVersionOffer_; }

private:
    void ensureClient();
    void ensureLeaderboardScreen();
    // Signs in unless signed in already; then runs after the sign-in, success or not.
    void signIn(std::function<void(bool success)> then);
    // A player's press that needs a sign-in: an attempt already on its way was asked before the
    // press (perhaps before the server came back), so when it fails the press makes one of its own.
    void signInForPress(std::function<void(bool success)> then);
    void scheduleSignInRetry();
    void cloudStart(services::CloudFlow::Direction direction, services::CloudFlowEnd then = {});
    // A save without pop-ups (the automatic one, the one at quit); then runs after its own ending.
    void startQuietSave(std::function<void(services::CloudOutcome)> then);
    bool holdQuitForSave();  // the scene's quit holder
    void continueQuit();     // each frame of a held quit
    // After each sign-in: adopts a folder with no owner, offers a fresh one the account's save,
    // and asks when the progress is another account's.
    void checkProgressOwner();
    // Records key as the owner of this folder's progress; false (logged under errorLabel) when the
    // file could not be written, and then nothing changed.
    bool recordOwner(const std::string& key, const char* errorLabel);
    void offerLoadWhenTheAccountHasASave();
    void onSignIn(bool success);
    void loadBoard(const std::string& boardId, std::int64_t& cache, const char* errorLabel);
    void reportStarCount(bool setS);
    // Where the star boards take verified results only: each stage whose best is above what the
    // account holds verified goes with its line, a few posts at a time.
    void reportStageResults(bool setS);
    void loadVerifiedStages();
    void onStageResult(char set, int stage, int localBest, const services::StageResultReply& reply);
    // The account's verified best per stage (by the set's measure), once loaded after a sign-in;
    // a stage whose best was refused keeps that best here too, so it is not sent again.
    std::vector<int> verifiedS_, verifiedB_;
    bool verifiedLoaded_ = false;
    bool verifiesS_ = false, verifiesB_ = false;  // the star boards that take verified results only
    int stagePostsInFlight_ = 0;
    std::vector<std::pair<char, int>> stagesInFlight_;

    // Before the queue, so it outlives every completion the queue still holds.
    std::unique_ptr<services::CloudFlow> cloud_;
    std::unique_ptr<services::CompletionQueue> queue_;
    std::unique_ptr<services::RealtimeDatabase> database_;
    std::unique_ptr<services::MobileAds> mobileAds_;
    std::unique_ptr<services::SignInChoice> signInChoice_;
    bool signingIn_ = false;
    std::vector<std::function<void(bool)>> afterSignIn_;
    int failedSignIns_ = 0;  // since the last success
    double retryDelay_ = 0;
    std::optional<services::CloudFlow::Direction> cloudAfterSignIn_;  // a press waiting for its sign-in
    int interstitialRequests_ = 0;
    int bannerAttempts_ = 0;
    std::string lastVersionOffer_;
    std::optional<std::string> progressOwner_;  // as read at the last sign-in; nullopt: unknown
    // The progress totals as the last save or load (or the sign-in) left them: a save is due when
    // they differ.
    struct ProgressMark {
        int starsS = 0, starsB = 0;
        long long scoreS = 0, beadsB = 0, endless = 0;
        friend bool operator==(const ProgressMark&, const ProgressMark&) = default;
    };
    static ProgressMark progressMark();
    std::optional<ProgressMark> syncedMark_;
    bool autoSaveWanted_ = false;
    std::optional<double> lastAutoSaveAt_;                              // game time of the last automatic save
    std::optional<std::chrono::steady_clock::time_point> quitAskedAt_;  // a quit held for its save
    bool quitSaveStarted_ = false;
    // The player's answer to the question on progress of another account, while a flow (an
    // automatic save) still runs: it is carried out when that one ends.
    std::function<void()> pendingOwnerAnswer_;
};
