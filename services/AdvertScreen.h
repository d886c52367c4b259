#pragma once
// The screen the house adverts are drawn on: a banner strip and a full-screen advert. Declared
// here, drawn by the app layer's AdvertOverlay.
#include <functional>
#include <string>

#include "services/VideoAdService.h"

namespace services {

struct FullScreenAdvert {
    std::string placementId;
    double skipAfterSeconds = 3;
    double lengthSeconds = 10;
};

class AdvertScreen {
public:
    virtual ~AdvertScreen() = default;
    virtual void showBanner(BannerPosition position, bool testMode) = 0;
    virtual void hideBanner() = 0;
    virtual bool bannerShown() const = 0;
    // Shows a full-screen advert; done runs when it is skipped or has played to its end.
    virtual void showFullScreen(const FullScreenAdvert& advert, bool testMode,
                                std::function<void(ShowResult)> done) = 0;
    virtual bool fullScreenShown() const = 0;
    virtual const std::string& placementShown() const = 0;
};

}  // namespace services
