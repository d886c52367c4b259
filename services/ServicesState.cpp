#include "services/ServicesState.h"

#include "services/AdvertScreen.h"
#include "services/GameGoogleManager.h"
#include "services/HouseAdService.h"
#include "services/ServiceFaults.h"
#include "services/VideoAdMgr.h"

namespace {

nlohmann::json onlineState() {
    nlohmann::json state;
    const GameGoogleManager* online = GameGoogleManager::instance;
    state["signedIn"] = online != nullptr && online->CheckLogin();
    state["GAuthented"] = online != nullptr && online->GAuthented;
    state["offline"] = online != nullptr && online->Offline();
    state["signedOutByPlayer"] = online != nullptr && online->SignedOutByPlayer();
    state["signInRetryIn"] = online != nullptr ? online->SignInRetryDelay() : 0.0;
    state["Cloudflag"] = online != nullptr && online->Cloudflag();
    state["CloudSaveData"] = online != nullptr ? online->CloudSaveData() : 0;
    state["versionOffer"] = online != nullptr ? online->lastVersionOffer() : std::string();
    state["leaderboardShown"] =
        online != nullptr && online->LeaderboardScreen != nullptr && online->LeaderboardScreen->isShowing();
    state["interstitialRequests"] = online != nullptr ? online->interstitialRequests() : 0;
    state["bannerAdCalls"] = online != nullptr ? online->bannerAttempts() : 0;
    return state;
}

nlohmann::json advertState() {
    nlohmann::json adverts;
    const VideoAdMgr* ads = VideoAdMgr::instance;
    adverts["ADcount"] = ads != nullptr ? ads->ADcount : 0;
    adverts["bannerChecks"] = ads != nullptr ? ads->bannerChecks() : 0;
    const auto* house = ads != nullptr ? dynamic_cast<const services::HouseAdService*>(ads->service.get()) : nullptr;
    const services::HouseAdStats stats = house != nullptr ? house->stats() : services::HouseAdStats{};
    const services::AdvertScreen* overlay = house != nullptr ? house->overlay() : nullptr;
    adverts["bannerShown"] = overlay != nullptr && overlay->bannerShown();
    adverts["videosShown"] = stats.videosShown;
    adverts["rewardedShown"] = stats.rewardedShown;
    adverts["showsRefused"] = stats.showsRefused;
    adverts["lastResult"] = stats.lastResult;
    adverts["fullScreen"] = overlay != nullptr && overlay->fullScreenShown() ? overlay->placementShown() : "";
    return adverts;
}

}  // namespace

nlohmann::json servicesState() {
    nlohmann::json state = onlineState();
    state["ADcount"] = VideoAdMgr::instance != nullptr ? VideoAdMgr::instance->ADcount : 0;
    state["adverts"] = advertState();
    state["serviceFaults"] = {{"next", services::ServiceFaults::armed()},
                              {"always", services::ServiceFaults::always()}};
    return state;
}
