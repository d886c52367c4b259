#pragma once
// The second advertising service, the one players see: a banner of a placement and full-screen
// placements ("video", "rewardedVideo"). Results of shown adverts reach the main thread.
#include <functional>
#include <string>

namespace services {

enum class ShowResult { Failed, Skipped, Finished };
enum class BannerPosition { TopCenter, BottomCenter };

const char* showResultName(ShowResult result);

struct ShowOptions {
    std::function<void(ShowResult)> resultCallback;
};

class VideoAdService {
public:
    virtual ~VideoAdService() = default;
    virtual bool isSupported() const = 0;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isReady(const std::string& placementId) const = 0;
    // Shows a full-screen placement; the result arrives through options when it ends.
    virtual void show(const std::string& placementId, ShowOptions options) = 0;
    virtual void setBannerPosition(BannerPosition position) = 0;
    virtual void showBanner(const std::string& placementId) = 0;
    virtual void hideBanner() = 0;
};

}  // namespace services
