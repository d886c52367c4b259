#include "services/VideoAdMgr.h"

#include "engine/Scene.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "services/CompletionQueue.h"
#include "services/HouseAdService.h"

namespace {

// The queue our house adverts deliver through; it lives as long as the service that uses it.
class OwnedHouseAdService : public services::HouseAdService {
public:
    OwnedHouseAdService(std::unique_ptr<services::CompletionQueue> queue, std::string bannerPlacement)
        : services::HouseAdService(*queue, std::move(bannerPlacement)), queue_(std::move(queue)) {}

private:
    std::unique_ptr<services::CompletionQueue> queue_;
};

}  // namespace

VideoAdMgr::VideoAdMgr() = default;
VideoAdMgr::~VideoAdMgr() = default;

void VideoAdMgr::awake() {
    if (!registerInstance(this)) return;
    ADcount = 1;
    const persist::BuildConfig& config = persist::BuildConfig::current();
    if (adGameId.empty()) adGameId = config.adGameId;
    if (bannerPlacement.empty()) bannerPlacement = config.bannerPlacement;
    if (!service)
        service = std::make_unique<OwnedHouseAdService>(std::make_unique<services::CompletionQueue>(scene()),
                                                        bannerPlacement);
}

void VideoAdMgr::start() {
    if (!service) return;
    // Test adverts (and their "Test ad" mark) only in test mode: the option was read from the
    // settings file before any start step ran.
    if (service->isSupported()) service->initialize(adGameId, ClsData::G_TestMode);
    service->setBannerPosition(services::BannerPosition::TopCenter);
    applyNoAdverts();
}

void VideoAdMgr::update() {
    if (service && ClsData::G_NOAdMode != noAdvertsApplied_) applyNoAdverts();
}

// The no-adverts option acts at once: on, the banner goes (and is no longer waited for); off,
// it is waited for and shown again.
void VideoAdMgr::applyNoAdverts() {
    noAdvertsApplied_ = ClsData::G_NOAdMode;
    if (ClsData::G_NOAdMode) {
        stopRoutine("ShowBannerWhenReady");
        service->hideBanner();
    } else if (!isRoutineRunning("ShowBannerWhenReady")) {
        startRoutine("ShowBannerWhenReady", ShowBannerWhenReady());
    }
}

engine::Routine VideoAdMgr::ShowBannerWhenReady() {
    while (true) {
        ++bannerChecks_;
        if (service && service->isReady(bannerPlacement)) {
            service->showBanner(bannerPlacement);
            co_return;
        }
        co_await engine::waitSeconds(1.0);
    }
}

void VideoAdMgr::ShowBannerStart() {
    try {
        if (service && service->isReady(bannerPlacement)) service->showBanner(bannerPlacement);
    } catch (const std::exception&) {
        // Advert failures never reach the player.
    }
}

void VideoAdMgr::ADShow() {
    if (ClsData::G_TestMode) return;
    if (ClsData::G_NOAdMode) return;
    try {
        const int n = ADcount;
        ADcount = n + 1;
        if (n % 2 != 0) {
            ShowVideodAd();
        } else {
            ShowRewardedAd();
        }
    } catch (const std::exception&) {
    }
}

void VideoAdMgr::ShowVideodAd() {
    try {
        if (service && service->isReady(advideo_id))
            service->show(advideo_id, services::ShowOptions{[this](services::ShowResult r) { HandleShowResult(r); }});
    } catch (const std::exception&) {
    }
}

void VideoAdMgr::ShowRewardedAd() {
    try {
        if (service && service->isReady(adrewarded_video_id))
            service->show(adrewarded_video_id,
                          services::ShowOptions{[this](services::ShowResult r) { HandleShowResult(r); }});
    } catch (const std::exception&) {
    }
}

void VideoAdMgr::HandleShowResult(services::ShowResult result) {
    (void)result;  // no reward is granted and the result is not examined
}
