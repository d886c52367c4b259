#include "services/GameGoogleManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Scene.h"
#include "engine/Translation.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "protocol/Routes.h"
#include "services/CompletionQueue.h"
#include "services/DeviceIdentity.h"
#include "services/LocalGameServices.h"
#include "services/ServerGameServices.h"
#ifdef LUMEN_WEB
#include "services/web/OfflineGameServices.h"
#endif
#include "services/ServiceFaults.h"
#include "services/ServiceHooks.h"
#include "services/ServiceTexts.h"
#include "services/SignInChoice.h"

namespace {

constexpr const char* kVersionKey = "ZQVersion";

void fillIfEmpty(std::string& field, const std::string& value) {
    if (field.empty()) field = value;
}

}  // namespace

GameGoogleManager::GameGoogleManager() : cloud_(std::make_unique<services::CloudFlow>(client)) {}

// The queue goes first (declared last), so no completion runs into a half-destroyed component.
GameGoogleManager::~GameGoogleManager() = default;

void GameGoogleManager::awake() {
    if (!registerInstance(this)) return;
    const persist::BuildConfig& config = persist::BuildConfig::current();
    // The server serves the version document too, unless the configuration names another http(s)
    // database: a file:// document belongs to the local back end.
    const bool ownDatabase = config.databaseUrl.rfind("http", 0) == 0;
    fillIfEmpty(DatabaseUrl, config.usesServer() && !ownDatabase
                                 ? config.serverUrl + std::string(protocol::kRealtimeRoot)
                                 : config.databaseUrl);
    fillIfEmpty(Appurl, config.storeUrl);
    fillIfEmpty(LeaderboardIdS, config.leaderboardStarsS);
    fillIfEmpty(LeaderboardIdB, config.leaderboardStarsB);
    fillIfEmpty(LeaderboardIdEndless, config.leaderboardEndless);
    fillIfEmpty(android_interstitial_id, config.interstitialUnitId);
    queue_ = std::make_unique<services::CompletionQueue>(scene());
    signInChoice_ = std::make_unique<services::SignInChoice>(scene().platform().info.persistentDataPath);
    mobileAds_ = std::make_unique<services::MobileAds>(*queue_);
    scene().setQuitHolder(this, [this] { return holdQuitForSave(); });
}

void GameGoogleManager::ensureClient() {
    if (client) return;
    services::ServiceFaults::loadFromEnvironment();
    const persist::BuildConfig& config = persist::BuildConfig::current();
    const std::string folder = scene().platform().info.persistentDataPath;
    std::vector<services::BoardDefinition> boards{{LeaderboardIdS, N_("Stars of the S stages")},
                                                  {LeaderboardIdB, N_("Stars of the B stages")},
                                                  {LeaderboardIdEndless, N_("Endless best score")}};
#ifdef LUMEN_WEB
    (void)config, (void)folder, (void)boards;
    client = std::make_unique<services::OfflineGameServices>(*queue_);
#else
    if (config.usesServer()) {
        // Without a persistent folder the device identity lasts for the run only.
        const std::string identity =
            folder.empty() ? std::string() : folder + "/" + services::DeviceIdentity::kFileName;
        client = std::make_unique<services::ServerGameServices>(
            *queue_,
            services::ServerSettings{config.serverUrl, config.serverCaFile,
                                     std::chrono::milliseconds(config.serverTimeoutMs)},
            identity, config.playerName, std::move(boards));
        return;
    }
    // Without a persistent folder the account lasts for the run only.
    const std::string path =
        folder.empty() ? std::string(":memory:") : folder + "/" + services::LocalGameServices::kDatabaseFileName;
    client = std::make_unique<services::LocalGameServices>(*queue_, path, config.playerName, std::move(boards));
#endif
}

void GameGoogleManager::ensureLeaderboardScreen() {
    if (LeaderboardScreen == nullptr) LeaderboardScreen = &services::serviceHooks().buildLeaderboardScreen(scene());
    client->setLeaderboardScreen(LeaderboardScreen);
}

void GameGoogleManager::start() {
    guarded("GameGoogleManager::Start Error =", [&] {
        ensureClient();
        ensureLeaderboardScreen();
        client->initialize(services::ClientConfiguration{.enableSavedGames = true, .debugLog = true});
        client->activate();
        if (ClsData::WriteLeaderBoardFlag) VersionCheck();
        if (!SignedOutByPlayer()) SignIn();
    });
}

// ---- Sign-in

void GameGoogleManager::SignIn() { signIn({}); }

void GameGoogleManager::signIn(std::function<void(bool)> then) {
    if (GAuthented) {
        if (then) then(true);
        return;
    }
    if (then) afterSignIn_.push_back(std::move(then));
    if (signingIn_) return;  // the attempt on its way answers this one too
    try {
        if (!client) throw std::runtime_error("no game-services client");
        cancelInvoke("SignInRetry");
        retryDelay_ = 0;
        signingIn_ = true;
        // A failed sign-in shows as "Not UserID" in ClsData; the header says "Guest" and why.
        client->authenticate([this](bool success, const std::string&) { onSignIn(success); });
    } catch (const std::exception& e) {
        signingIn_ = false;
        LogMgr::Error("GameGoogleManager::SignIn Error =", e.what());
        onSignIn(false);
    }
}

// Every sign-in completes here, whoever started it: the name, the flag and the leaderboard caches.
void GameGoogleManager::onSignIn(bool success) {
    signingIn_ = false;
    if (success && SignedOutByPlayer() && client) {
        // An attempt that was on its way when the player signed out: the sign-out stands.
        client->signOut();
        success = false;
    }
    if (success) {
        ClsData::G_UserID = client->localUserName();
        GAuthented = true;
        failedSignIns_ = 0;
        retryDelay_ = 0;
        cancelInvoke("SignInRetry");
        LoadScore();
        checkProgressOwner();
    } else {
        ClsData::G_UserID = "Not UserID";
        GAuthented = false;
        scheduleSignInRetry();
    }
    auto waiting = std::move(afterSignIn_);
    afterSignIn_.clear();
    for (auto& then : waiting) then(success);
}

void GameGoogleManager::signInForPress(std::function<void(bool)> then) {
    const bool joined = signingIn_;
    signIn([this, joined, then = std::move(then)](bool success) mutable {
        if (success || !joined)
            then(success);
        else
            signIn(std::move(then));
    });
}

void GameGoogleManager::scheduleSignInRetry() {
    if (SignedOutByPlayer() || !client) return;
    ++failedSignIns_;
    double delay = kFirstRetrySeconds;
    for (int k = 1; k < failedSignIns_ && delay < kLongestRetrySeconds; ++k) delay *= 2;
    const auto retryAfter = static_cast<double>(client->lastSignInFailure().retryAfter.count());
    retryDelay_ = std::max(std::min(delay, kLongestRetrySeconds), retryAfter);
    invoke("SignInRetry", retryDelay_, [this] {
        retryDelay_ = 0;
        if (!GAuthented && !SignedOutByPlayer()) SignIn();
    });
}

void GameGoogleManager::SignOut() {
    if (client) client->signOut();
    ClsData::G_UserID = "Not UserID";
    GAuthented = false;
    cancelInvoke("SignInRetry");
    retryDelay_ = 0;
    if (signInChoice_) signInChoice_->remember(true);
}

void GameGoogleManager::SignInByPlayer(std::function<void(bool)> then) {
    if (signInChoice_ && signInChoice_->signedOut()) signInChoice_->remember(false);
    failedSignIns_ = 0;
    signIn(std::move(then));
}

bool GameGoogleManager::SignedOutByPlayer() const { return signInChoice_ && signInChoice_->signedOut(); }

std::string GameGoogleManager::PlayerName(bool* guest) const {
    const std::string name = CheckLogin() ? client->localUserName() : std::string();
    if (guest != nullptr) *guest = name.empty();
    return name.empty() ? std::string(N_("Guest")) : name;
}

bool GameGoogleManager::Offline() const { return client && !client->serverReachable(); }

std::string GameGoogleManager::SignInProblemText() const {
    if (!client || CheckLogin()) return "";
    return services::signInProblemText(client->lastSignInFailure().problem);
}

services::ServerGameServices* GameGoogleManager::serverClient() {
    ensureClient();
#ifdef LUMEN_WEB
    return nullptr;  // the browser's services reach no server yet
#else
    return dynamic_cast<services::ServerGameServices*>(client.get());
#endif
}

// An account screen sign-in is the player's own: it ends a sign-out.
void GameGoogleManager::AccountChanged() {
    const bool signedIn = CheckLogin();
    if (signedIn && signInChoice_ && signInChoice_->signedOut()) signInChoice_->remember(false);
    onSignIn(signedIn);
}

bool GameGoogleManager::CheckLogin() const { return client && client->isAuthenticated(); }

// ---- Version check

void GameGoogleManager::VersionCheck() {
    guarded("GameGoogleManager::VersionCheck  Error=", [&] {
        database_ =
            std::make_unique<services::RealtimeDatabase>(*queue_, DatabaseUrl, scene().platform().info.dataPath);
        database_->getValueOnce(kVersionKey, [this](const services::DatabaseReadResult& result) {
            // A failed read ends the check quietly and the game is unaffected; a reply refused for
            // breaking the reader's limits is worth a line in the error log.
            if (result.ok)
                VersionCheckRecv(result.snapshot);
            else if (result.refused)
                LogMgr::Error("GameGoogleManager::VersionCheck  Error=", result.error);
        });
    });
}

void GameGoogleManager::VersionCheckRecv(const services::DataSnapshot& snapshot) {
    const services::VersionOffer offer = services::compareVersions(scene().platform().info.version, snapshot.text());
    lastVersionOffer_ = services::versionOfferName(offer);
    switch (offer) {
        case services::VersionOffer::Current: engine::consoleLog("VersionCheckRecv No New Version"); break;
        case services::VersionOffer::MajorUpdate: services::serviceHooks().showVersionUpdateRequired(); break;
        case services::VersionOffer::MinorUpdate: services::serviceHooks().showVersionUpdateOffer(); break;
        case services::VersionOffer::Nothing: break;
    }
}

void GameGoogleManager::RunAppUpGrade() {
    scene().platform().openURL(Appurl);
    scene().requestQuit();
}

// ---- First advertising service

void GameGoogleManager::ShowBannerAd() {
    ++bannerAttempts_;
    try {
        if (bannerView == nullptr) throw std::runtime_error("the banner view was never created");
        bannerView->Show();
    } catch (const std::exception&) {
        // Banner failures never reach the player.
    }
}

void GameGoogleManager::RequestInterstitialAd() {
    if (!mobileAds_) return;
    interstitialAd = std::make_unique<services::InterstitialAd>(*mobileAds_, android_interstitial_id);
    interstitialAd->OnAdClosed = [this] { HandleOnInterstitialAdClosed(); };
    interstitialAd->LoadAd(services::AdRequest::Builder().Build());
    ++interstitialRequests_;
}

void GameGoogleManager::ShowInterstitialAd() {
    if (interstitialAd && interstitialAd->IsLoaded()) {
        interstitialAd->Show();
    } else {
        RequestInterstitialAd();
    }
}

void GameGoogleManager::HandleOnInterstitialAdClosed() {
    if (interstitialAd) interstitialAd->Destroy();
    RequestInterstitialAd();
}
