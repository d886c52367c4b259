// Advertising: the banner, the alternating full-screen adverts and the options that silence them
// (VideoAdMgr over our house adverts), and the first service's banner and interstitial cycle.
#include "services/VideoAdMgr.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "engine/Widgets.h"
#include "app/AdvertOverlay.h"
#include "services/HouseAdService.h"

namespace {

using namespace servicestest;

class Adverts : public ServicesGlobals {
protected:
    void SetUp() override {
        ServicesGlobals::SetUp();
        scene_ = std::make_unique<engine::Scene>();
        ads_ = scene_->canvas().createChild("VideoAdMgr").addComponent<VideoAdMgr>();
    }
    void TearDown() override {
        scene_.reset();
        ServicesGlobals::TearDown();
    }
    void run(double seconds) {
        for (int k = 0; k < static_cast<int>(seconds * 60 + 0.5); ++k) scene_->step(1.0 / 60);
    }
    services::HouseAdService& house() { return *dynamic_cast<services::HouseAdService*>(ads_->service.get()); }
    services::AdvertOverlay* overlay() { return dynamic_cast<services::AdvertOverlay*>(house().overlay()); }
    std::string fullScreen() {
        return overlay() != nullptr && overlay()->fullScreenShown() ? overlay()->placementShown() : "";
    }

    std::unique_ptr<engine::Scene> scene_;
    VideoAdMgr* ads_ = nullptr;
};

TEST_F(Adverts, TheBannerShowsAtTheTopCentreOnceLoaded) {
    scene_->begin();
    EXPECT_EQ(ads_->ADcount, 1);
    EXPECT_TRUE(house().isInitialized());
    EXPECT_FALSE(house().testMode()) << "test adverts only in test mode: no \"Test ad\" on a player's start";
    EXPECT_EQ(house().gameId(), persist::BuildConfig::current().adGameId);
    run(0.5);
    EXPECT_TRUE(overlay() == nullptr || !overlay()->bannerShown());
    run(1.0);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(overlay()->bannerShown());
    EXPECT_EQ(overlay()->Banner->localPosition().x, 0);
    EXPECT_EQ(overlay()->Banner->localPosition().y, 640 - services::AdvertOverlay::kBannerHeight / 2);
    EXPECT_EQ(ads_->bannerChecks(), 2);
    EXPECT_FALSE(ads_->isRoutineRunning("ShowBannerWhenReady"));
}

TEST_F(Adverts, FullScreenAdvertsAlternateAndANotReadyTurnIsStillUsed) {
    scene_->begin();
    ads_->ADShow();  // nothing is loaded yet: the "video" turn passes unseen
    EXPECT_EQ(ads_->ADcount, 2);
    EXPECT_EQ(fullScreen(), "");
    run(3.1);
    ads_->ADShow();
    EXPECT_EQ(ads_->ADcount, 3);
    EXPECT_EQ(fullScreen(), "rewardedVideo");
    EXPECT_EQ(house().stats().videosShown, 0);

    // The game beneath takes no presses while an advert covers it.
    ASSERT_NE(scene_->widgetAt({0, 100}), nullptr);
    EXPECT_EQ(scene_->widgetAt({0, 100})->object().name(), "AdDim");
    run(4.0);
    EXPECT_FALSE(overlay()->skipOffered());
    run(1.1);
    EXPECT_TRUE(overlay()->skipOffered());
    ASSERT_TRUE(scene_->clickObject("AdSkip", nullptr));
    run(0.1);
    EXPECT_EQ(fullScreen(), "");
    EXPECT_EQ(house().stats().lastResult, "Skipped");

    ads_->ADShow();  // the third request: a plain video, played to its end
    EXPECT_EQ(fullScreen(), "video");
    run(10.1);
    EXPECT_EQ(fullScreen(), "");
    EXPECT_EQ(house().stats().lastResult, "Finished");
    EXPECT_EQ(ads_->ADcount, 4);
}

TEST_F(Adverts, TestModeShowsNoFullScreenAdvertAndKeepsTheCounter) {
    ClsData::G_TestMode = true;
    scene_->begin();
    run(4);
    ads_->ADShow();
    EXPECT_EQ(ads_->ADcount, 1);
    EXPECT_EQ(fullScreen(), "");
    EXPECT_TRUE(overlay()->bannerShown());
}

TEST_F(Adverts, TheNoAdvertsOptionAtStartUpMeansNoBannerAndNoAdverts) {
    ClsData::G_NOAdMode = true;
    scene_->begin();
    run(4);
    EXPECT_EQ(ads_->bannerChecks(), 0);
    EXPECT_TRUE(overlay() == nullptr || !overlay()->bannerShown());
    ads_->ADShow();
    EXPECT_EQ(ads_->ADcount, 1);
    EXPECT_EQ(fullScreen(), "");
}

TEST_F(Adverts, TheOptionTurnedOnLaterTakesTheBannerAwayAtOnceAndOffBringsItBack) {
    scene_->begin();
    run(3.1);
    ASSERT_TRUE(overlay()->bannerShown());
    ClsData::G_NOAdMode = true;
    run(0.05);
    ads_->ADShow();
    EXPECT_EQ(fullScreen(), "");
    EXPECT_FALSE(overlay()->bannerShown()) << "no restart needed";
    ClsData::G_NOAdMode = false;
    run(1.1);
    EXPECT_TRUE(overlay()->bannerShown());
}

TEST_F(Adverts, TheTestAdMarkShowsOnlyInTestMode) {
    for (const bool testMode : {false, true}) {
        scene_ = std::make_unique<engine::Scene>();
        ads_ = scene_->canvas().createChild("VideoAdMgr").addComponent<VideoAdMgr>();
        ClsData::G_TestMode = testMode;
        scene_->begin();
        run(3.1);
        ASSERT_TRUE(overlay()->bannerShown());
        EXPECT_EQ(overlay()->BannerTag->object().activeSelf(), testMode);
    }
}

// A service whose banner placement never loads.
class NeverReadyBanner : public services::VideoAdService {
public:
    bool isSupported() const override { return true; }
    void initialize(const std::string&, bool) override { initialized = true; }
    bool isInitialized() const override { return initialized; }
    bool isReady(const std::string&) const override { return false; }
    void show(const std::string&, services::ShowOptions) override {}
    void setBannerPosition(services::BannerPosition) override {}
    void showBanner(const std::string&) override { ++bannersShown; }
    void hideBanner() override {}
    bool initialized = false;
    int bannersShown = 0;
};

TEST_F(Adverts, ABannerThatNeverLoadsIsCheckedOnceASecondForTheWholeRun) {
    auto service = std::make_unique<NeverReadyBanner>();
    NeverReadyBanner* never = service.get();
    ads_->service = std::move(service);
    scene_->begin();
    run(30.05);
    EXPECT_EQ(ads_->bannerChecks(), 31);
    EXPECT_TRUE(ads_->isRoutineRunning("ShowBannerWhenReady"));
    EXPECT_EQ(never->bannersShown, 0);
}

// ---- The first service, wired into GameGoogleManager

class FirstAdService : public ServicesScene {};

TEST_F(FirstAdService, TheBannerCallShowsNothing) {
    startSignedIn();
    const std::size_t objects = scene_->canvas().children().size();
    online_->ShowBannerAd();
    online_->ShowBannerAd();
    step(2);
    EXPECT_EQ(online_->bannerAttempts(), 2);
    EXPECT_EQ(online_->bannerView, nullptr);
    EXPECT_EQ(scene_->canvas().children().size(), objects);
}

TEST_F(FirstAdService, TheInterstitialIsReplacedAfterEveryClose) {
    startSignedIn();
    EXPECT_EQ(online_->interstitialAd, nullptr);  // nothing in the game asks for one
    online_->ShowInterstitialAd();                // not loaded: asks for one
    ASSERT_NE(online_->interstitialAd, nullptr);
    EXPECT_EQ(online_->interstitialAd->unitId(), persist::BuildConfig::current().interstitialUnitId);
    EXPECT_FALSE(online_->interstitialAd->IsLoaded());
    step();
    ASSERT_TRUE(online_->interstitialAd->IsLoaded());
    online_->ShowInterstitialAd();
    EXPECT_EQ(online_->interstitialRequests(), 1);
    step(2);  // closed: destroyed and asked for anew
    EXPECT_EQ(online_->interstitialRequests(), 2);
    ASSERT_NE(online_->interstitialAd, nullptr);
    step();
    EXPECT_TRUE(online_->interstitialAd->IsLoaded());
}

}  // namespace
