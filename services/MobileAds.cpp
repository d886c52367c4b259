#include "services/MobileAds.h"

#include "services/CompletionQueue.h"

namespace services {

InterstitialAd::InterstitialAd(MobileAds& service, std::string unitId) : service_(service), unitId_(std::move(unitId)) {
    ++service_.stats.interstitialsCreated;
}

InterstitialAd::~InterstitialAd() { *alive_ = false; }

void InterstitialAd::LoadAd(const AdRequest& request) {
    (void)request;
    if (destroyed_) return;
    std::weak_ptr<bool> alive = alive_;
    service_.queue().deliverLater([alive, loaded = loaded_] {
        if (const auto a = alive.lock(); a && *a) *loaded = true;
    });
}

void InterstitialAd::Show() {
    if (destroyed_ || !*loaded_) return;
    *loaded_ = false;
    ++service_.stats.interstitialsShown;
    // The handler is copied: it may destroy this advert while it runs.
    std::weak_ptr<bool> alive = alive_;
    service_.queue().deliverLater([alive, closed = OnAdClosed] {
        if (const auto a = alive.lock(); a && *a && closed) closed();
    });
}

void InterstitialAd::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    *loaded_ = false;
    *alive_ = false;
    ++service_.stats.interstitialsDestroyed;
}

}  // namespace services
