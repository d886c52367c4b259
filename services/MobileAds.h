#pragma once
// The first advertising service: banner views and interstitials. It is wired into the game, but
// the game never creates a banner view and never calls the interstitial cycle, so nothing of it
// is seen. Its completions (loaded, closed) arrive on the main thread in a later frame.
#include <functional>
#include <memory>
#include <string>

namespace services {

class CompletionQueue;

// A default advert request, built as the service's builder builds one.
struct AdRequest {
    class Builder {
    public:
        AdRequest Build() const { return AdRequest{}; }
    };
};

// A banner handle. The game declares one but never creates it.
class BannerView {
public:
    explicit BannerView(std::string unitId) : unitId_(std::move(unitId)) {}
    void Show() { shown_ = true; }
    void Hide() { shown_ = false; }
    bool shown() const { return shown_; }

private:
    std::string unitId_;
    bool shown_ = false;
};

// Counts of the service's work, for the runner.
struct MobileAdsStats {
    int interstitialsCreated = 0;
    int interstitialsShown = 0;
    int interstitialsDestroyed = 0;
};

// The service itself: the queue its completions go through and its counters.
class MobileAds {
public:
    explicit MobileAds(CompletionQueue& queue) : queue_(queue) {}
    CompletionQueue& queue() const { return queue_; }
    MobileAdsStats stats;

private:
    CompletionQueue& queue_;
};

// An interstitial for one unit: load, ask whether loaded, show, hear of its closing, destroy.
class InterstitialAd {
public:
    InterstitialAd(MobileAds& service, std::string unitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    // Loads in the background; loaded on a later frame.
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const { return *loaded_; }
    // Shows the loaded advert; OnAdClosed runs on a later frame. Nothing is drawn.
    void Show();
    void Destroy();
    std::function<void()> OnAdClosed;

    const std::string& unitId() const { return unitId_; }

private:
    MobileAds& service_;
    std::string unitId_;
    std::shared_ptr<bool> loaded_ = std::make_shared<bool>(false);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool destroyed_ = false;
};

}  // namespace services
