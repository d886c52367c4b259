#include "services/HouseAdService.h"

#include "engine/Scene.h"
#include "services/AdvertScreen.h"
#include "services/CompletionQueue.h"
#include "services/ServiceHooks.h"

namespace services {

const char* showResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Failed: return "Failed";
        case ShowResult::Skipped: return "Skipped";
        case ShowResult::Finished: return "Finished";
    }
    return "Failed";
}

namespace {

bool isFullScreen(const std::string& placementId) {
    return placementId == HouseAdService::kVideo || placementId == HouseAdService::kRewardedVideo;
}

}  // namespace

HouseAdService::HouseAdService(CompletionQueue& queue, std::string bannerPlacement, AdvertScreen* overlay)
    : queue_(queue), bannerPlacement_(std::move(bannerPlacement)), overlay_(overlay) {}

double HouseAdService::now() const { return queue_.scene().clock().time(); }

AdvertScreen& HouseAdService::screen() {
    if (overlay_ == nullptr) overlay_ = &serviceHooks().buildAdvertScreen(queue_.scene());
    return *overlay_;
}

void HouseAdService::loadPlacement(const std::string& placementId, double from) {
    double load = kBannerLoadSeconds;
    if (placementId == kVideo) load = kVideoLoadSeconds;
    if (placementId == kRewardedVideo) load = kRewardedLoadSeconds;
    readyAt_[placementId] = from + load;
}

void HouseAdService::initialize(const std::string& gameId, bool testMode) {
    if (initialized_) return;
    initialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    const double t = now();
    loadPlacement(bannerPlacement_, t);
    loadPlacement(kVideo, t);
    loadPlacement(kRewardedVideo, t);
}

bool HouseAdService::isReady(const std::string& placementId) const {
    if (!initialized_) return false;
    const auto it = readyAt_.find(placementId);
    if (it == readyAt_.end()) return false;
    if (isFullScreen(placementId) && overlay_ != nullptr && overlay_->fullScreenShown()) return false;
    return now() + engine::kTimeEpsilon >= it->second;
}

void HouseAdService::show(const std::string& placementId, ShowOptions options) {
    auto report = [this, callback = std::move(options.resultCallback)](ShowResult result) {
        stats_.lastResult = showResultName(result);
        if (callback) queue_.deliverLater([callback, result] { callback(result); });
    };
    if (!isFullScreen(placementId) || !isReady(placementId)) {
        ++stats_.showsRefused;
        report(ShowResult::Failed);
        return;
    }
    FullScreenAdvert advert;
    advert.placementId = placementId;
    if (placementId == kVideo) {
        ++stats_.videosShown;
    } else {
        ++stats_.rewardedShown;
        advert.skipAfterSeconds = 5;
        advert.lengthSeconds = 15;
    }
    readyAt_.erase(placementId);  // not ready again until it has reloaded after this showing
    screen().showFullScreen(advert, testMode_, [this, placementId, report](ShowResult result) {
        loadPlacement(placementId, now());
        report(result);
    });
}

void HouseAdService::showBanner(const std::string& placementId) {
    if (placementId != bannerPlacement_ || !isReady(placementId)) return;
    screen().showBanner(bannerPosition_, testMode_);
    ++stats_.bannersShown;
}

void HouseAdService::hideBanner() {
    if (overlay_ != nullptr) overlay_->hideBanner();
}

}  // namespace services
