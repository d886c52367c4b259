#pragma once
// Our second advertising service: house adverts for Lumen drawn by the game's own UI. Each
// placement becomes ready a short load after initialisation (and again after each showing); the
// banner placement is the configured one, the full-screen placements are "video" and
// "rewardedVideo". In test mode every advert carries a "Test ad" tag.
#include <map>
#include <string>

#include "services/VideoAdService.h"

namespace engine {
class Scene;
}

namespace services {

class AdvertScreen;
class CompletionQueue;

struct HouseAdStats {
    int bannersShown = 0;
    int videosShown = 0;
    int rewardedShown = 0;
    int showsRefused = 0;    // show() of a placement that was not ready
    std::string lastResult;  // "Finished", "Skipped", "Failed" or ""
};

class HouseAdService : public VideoAdService {
public:
    static constexpr const char* kVideo = "video";
    static constexpr const char* kRewardedVideo = "rewardedVideo";
    static constexpr double kBannerLoadSeconds = 1.0;
    static constexpr double kVideoLoadSeconds = 2.0;
    static constexpr double kRewardedLoadSeconds = 3.0;

    // overlay: the screen to draw on; built under the canvas on first need when null.
    HouseAdService(CompletionQueue& queue, std::string bannerPlacement, AdvertScreen* overlay = nullptr);

    bool isSupported() const override { return true; }
    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return initialized_; }
    bool isReady(const std::string& placementId) const override;
    void show(const std::string& placementId, ShowOptions options) override;
    void setBannerPosition(BannerPosition position) override { bannerPosition_ = position; }
    void showBanner(const std::string& placementId) override;
    void hideBanner() override;

    const HouseAdStats& stats() const { return stats_; }
    bool testMode() const { return testMode_; }
    const std::string& gameId() const { return gameId_; }
    AdvertScreen* overlay() const { return overlay_; }

private:
    double now() const;
    AdvertScreen& screen();
    void loadPlacement(const std::string& placementId, double from);

    CompletionQueue& queue_;
    std::string bannerPlacement_;
    AdvertScreen* overlay_;
    bool initialized_ = false;
    bool testMode_ = false;
    std::string gameId_;
    BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
    std::map<std::string, double> readyAt_;  // placement -> game time it is loaded
    HouseAdStats stats_;
};

}  // namespace services
