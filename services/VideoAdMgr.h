#pragma once
// The advertising players see: a banner at the top centre from start-up (unless adverts are
// switched off), and full-screen adverts that alternate between a plain and a rewarded video
// whenever the advert cadence asks for one. One instance in the scene.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/SingleInstance.h"
#include "services/VideoAdService.h"

class VideoAdMgr : public engine::Component, public engine::SingleInstance<VideoAdMgr> {
public:
    static constexpr const char* advideo_id = "video";
    static constexpr const char* adrewarded_video_id = "rewardedVideo";

    // Settings, taken from the build configuration at creation when left empty.
    std::string adGameId;
    std::string bannerPlacement;

    // The service; our house adverts drawn under the canvas when the scene gives none.
    std::unique_ptr<services::VideoAdService> service;

    int ADcount = 1;  // full-screen advert requests that passed the option checks, from 1

    VideoAdMgr();
    ~VideoAdMgr() override;

    void awake() override;
    void start() override;
    void update() override;

    void ADShow();
    void ShowVideodAd();
    void ShowRewardedAd();
    void HandleShowResult(services::ShowResult result);
    engine::Routine ShowBannerWhenReady();
    void ShowBannerStart();

    // For the runner and tests: banner readiness checks made by the routine so far.
    int bannerChecks() const { return bannerChecks_; }

private:
    void applyNoAdverts();
    int bannerChecks_ = 0;
    bool noAdvertsApplied_ = false;  // the no-adverts option as the banner last followed it
};
