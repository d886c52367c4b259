#pragma once
// The online-services component: sign-in to the game-services account, the version check against
// the realtime database, the three leaderboards, the cloud save and load over four saved-game
// slots, and the first advertising service's banner and interstitial. One instance in the scene.
//
// Every service completion arrives on the main thread in a later frame; the cloud flows are small
// state machines advanced only by those completions.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/SingleInstance.h"
#include "services/GameServicesClient.h"
#include "services/MobileAds.h"
#include "services/RealtimeDatabase.h"

namespace services {
class CompletionQueue;
}  // namespace services

class GameGoogleManager : public engine::Component, public engine::SingleInstance<GameGoogleManager> {
public:
    // Slot names of the cloud copy, in the order both flows handle them.
    static constexpr const char* kSlotEndless = "upl8wse9ds3sfsd2.icfg";
    static constexpr const char* kSlotSettings = "csz4d17jugbmp0y7u8dazq.icfg";
    static constexpr const char* kSlotStagesS = "SSwpqa9l3zsd1d1xsd9g0vfxS.icfg";
    static constexpr const char* kSlotStagesB = "BBwpqa9l3zsd1d1xsd9g0vfxB.icfg";
    // CloudSaveData values besides the slot steps 1 to 4.
    static constexpr int kCloudAllDone = 5;
    static constexpr int kCloudFailed = 9;

    // ---- Settings, taken from the build configuration at creation when left empty
    std::string DatabaseUrl;             // realtime database holding ZQVersion
    std::string Appurl;                  // the game's store page
    std::string LeaderboardIdS;          // S-set stars board
    std::string LeaderboardIdB;          // B-set stars board
    std::string LeaderboardIdEndless;    // endless best board
    std::string android_interstitial_id; // first advertising service's interstitial unit

    // ---- Set with the scene (optional)
    // The game-services client; a local account in the persistent folder when none is given.
    std::unique_ptr<services::GameServicesClient> client;
    // The leaderboard screen; built under the canvas at start when the scene gives none.
    services::LeaderboardScreen* LeaderboardScreen = nullptr;

    // ---- State
    bool GAuthented = false;  // signed in, as far as this component knows
    bool Cloudflag = false;   // a cloud save or load is running
    int CloudSaveData = 0;    // step of the running flow: 1-4 next slot, 5 done, 9 failed

    // First advertising service: the interstitial is created by RequestInterstitialAd; the
    // banner handle is never created.
    std::unique_ptr<services::InterstitialAd> interstitialAd;
    services::BannerView* bannerView = nullptr;

    GameGoogleManager();
    ~GameGoogleManager() override;

    void awake() override;
    void start() override;

    // ---- Sign-in and version check
    void SignIn();
    void SignOut();
    bool CheckLogin() const;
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

    // ---- Cloud save and load
    void SaveToCloudStart();
    void LoadFromCloudStart();
    void SaveToCloud();
    void LoadFromCloud();
    std::string GetFileName();      // next slot to save ("" when its local file is missing); advances
    std::string GetFileNameLoad();  // next slot to load; advances
    bool FileCheck(const std::string& Fnm) const;
    void OpenSavedGame(const std::string& filename, bool bSave);
    void OnSavedGameOpenedToSave(services::SavedGameRequestStatus status, const services::SavedGameMetadata& game);
    void SaveGame(const services::SavedGameMetadata& game, const std::vector<std::uint8_t>& savedData,
                  std::int64_t totalPlaytimeMs);
    void OnSavedGameWritten(services::SavedGameRequestStatus status, const services::SavedGameMetadata& game);
    void OnSavedGameOpenedToRead(services::SavedGameRequestStatus status, const services::SavedGameMetadata& game);
    void LoadGameData(const services::SavedGameMetadata& game);
    void OnSavedGameDataRead(services::SavedGameRequestStatus status, const std::vector<std::uint8_t>& data);

    // Pieces of the cloud copy, read from the local files or the stage records ("" on failure).
    std::string FileEndLessLoadToCloud();
    std::string FileSettingLoadToCloud();
    std::string FileBeadStageListLoadToCloudS();
    std::string FileBeadStageListLoadToCloudB();
    // Restoring pieces into the game and rewriting the local files.
    void FileEndLessCloudToGame();
    // Apply a stage-set piece; false when the piece was rejected (nothing of it is applied).
    bool FileBeadStageSListCloudToGame(const std::string& tmpstr);
    bool FileBeadStageBListCloudToGame(const std::string& tmpstr);
    void FileBeadStageListCloudToGameSave(int cstageidx, int Gmode);

    static std::vector<std::uint8_t> StringToBytes(const std::string& text);
    static std::string BytesToString(const std::vector<std::uint8_t>& bytes);

    // ---- First advertising service
    void ShowBannerAd();
    void RequestInterstitialAd();
    void ShowInterstitialAd();
    void HandleOnInterstitialAdClosed();

    // ---- For the runner and tests
    services::CompletionQueue* completionQueue() const { return queue_.get(); }
    const services::RealtimeDatabase* database() const { return database_.get(); }
    int interstitialRequests() const { return interstitialRequests_; }
    int bannerAttempts() const { return bannerAttempts_; }
    // What the last version reply led to: "" before any, else "current", "nothing", "major", "minor".
    const std::string& lastVersionOffer() const { return lastVersionOffer_; }

private:
    void ensureClient();
    void ensureLeaderboardScreen();
    void endSaveWithFailure();
    void endLoadWithFailure();
    void applyLoadedPiece(const std::string& text);
    void applySettingsPiece(const std::string& text);
    void applyEndlessPiece(const std::string& text);
    bool applyStageSetPiece(const std::string& tmpstr, bool setS);
    std::string stageSetPiece(bool setS) const;
    std::string lastPlainLineOf(const std::string& fileName) const;
    void loadBoard(const std::string& boardId, std::int64_t& cache, const char* errorLabel);
    void reportStarCount(bool setS);

    std::unique_ptr<services::CompletionQueue> queue_;
    std::unique_ptr<services::RealtimeDatabase> database_;
    std::unique_ptr<services::MobileAds> mobileAds_;
    int interstitialRequests_ = 0;
    int bannerAttempts_ = 0;
    std::string lastVersionOffer_;
};
