#pragma once
// The screen of our house adverts: a banner strip (top or bottom centre) and a full-screen advert
// for Lumen that blocks the game beneath it, offers a skip control after a few seconds and ends by
// itself when its time is up. Built under the canvas by buildAdvertOverlay.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "services/AdvertScreen.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace services {

class AdvertOverlay : public engine::Component, public AdvertScreen {
public:
    static constexpr float kBannerWidth = 700;
    static constexpr float kBannerHeight = 100;

    // Set by buildAdvertOverlay.
    engine::SceneObject* Banner = nullptr;
    engine::Label* BannerTag = nullptr;
    engine::SceneObject* FullScreen = nullptr;
    engine::Label* Countdown = nullptr;
    engine::Label* FullScreenTag = nullptr;
    engine::SceneObject* SkipButton = nullptr;

    void update() override;
    bool followsClock() const override { return fullScreenShown(); }  // the advert counts down

    void showBanner(BannerPosition position, bool testMode) override;
    void hideBanner() override;
    bool bannerShown() const override;
    // Shows a full-screen advert; done runs when it is skipped or has played to its end.
    void showFullScreen(const FullScreenAdvert& advert, bool testMode, std::function<void(ShowResult)> done) override;
    bool fullScreenShown() const override;
    const std::string& placementShown() const override { return advert_.placementId; }
    bool skipOffered() const;
    // What the skip control does.
    void skip();

private:
    void finish(ShowResult result);

    FullScreenAdvert advert_;
    double elapsed_ = 0;
    std::function<void(ShowResult)> done_;
};

// Builds the overlay's objects (hidden) and its component onto obj.
void buildAdvertOverlay(engine::SceneObject& obj);

}  // namespace services
