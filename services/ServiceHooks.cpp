#include "services/ServiceHooks.h"

#include "services/AdvertScreen.h"
#include "services/GameServicesClient.h"

namespace services {

namespace {

class NullLeaderboardScreen final : public LeaderboardScreen {
public:
    void showBoards(const std::vector<LeaderboardSummary>&) override {}
    bool isShowing() const override { return false; }
};

class NullAdvertScreen final : public AdvertScreen {
public:
    void showBanner(BannerPosition, bool) override {}
    void hideBanner() override {}
    bool bannerShown() const override { return false; }
    void showFullScreen(const FullScreenAdvert&, bool, std::function<void(ShowResult)> done) override {
        if (done) done(ShowResult::Failed);
    }
    bool fullScreenShown() const override { return false; }
    const std::string& placementShown() const override { return none_; }

private:
    std::string none_;
};

}  // namespace

LeaderboardScreen& NullServiceHooks::buildLeaderboardScreen(engine::Scene&) {
    static NullLeaderboardScreen screen;
    return screen;
}

AdvertScreen& NullServiceHooks::buildAdvertScreen(engine::Scene&) {
    static NullAdvertScreen screen;
    return screen;
}

}  // namespace services
