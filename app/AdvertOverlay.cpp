#include "app/AdvertOverlay.h"

#include <cmath>

#include "engine/Scene.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"

namespace services {

namespace {

constexpr float kCanvasHalfHeight = 640;

std::string secondsLeftText(double seconds) {
    return engine::fillNumbers(N_("{0} s"), {static_cast<long long>(std::ceil(seconds))});
}

engine::Label& addLabel(engine::SceneObject& parent, const std::string& name, const std::string& text, float size,
                        float x, float y, bool bold = false) {
    engine::SceneObject& obj = parent.createChild(name);
    obj.setLocalPosition(x, y);
    auto* label = obj.addComponent<engine::Label>(text);
    label->fontSize = size;
    label->bold = bold;
    label->size = {600, size * 1.5f};
    return *label;
}

engine::Sprite& addSprite(engine::SceneObject& parent, const std::string& name, const std::string& sprite, float w,
                          float h, float x, float y) {
    engine::SceneObject& obj = parent.createChild(name);
    obj.setLocalPosition(x, y);
    auto* s = obj.addComponent<engine::Sprite>(sprite);
    s->size = {w, h};
    return *s;
}

}  // namespace

void buildAdvertOverlay(engine::SceneObject& obj) {
    auto* overlay = obj.addComponent<AdvertOverlay>();

    engine::SceneObject& banner = obj.createChild("AdBanner");
    banner.setActive(false);
    addSprite(banner, "AdBannerBg", "Panel", AdvertOverlay::kBannerWidth, AdvertOverlay::kBannerHeight, 0, 0);
    addSprite(banner, "AdBannerLogo", "Logo", 72, 72, -300, 0);
    addLabel(banner, "AdBannerTitle", "Lumen", 30, -120, 18, true);
    addLabel(banner, "AdBannerText", "6,800 bead puzzles and an endless mode", 22, 40, -20);
    overlay->BannerTag = &addLabel(banner, "AdBannerTag", "Test ad", 18, 300, 30);
    overlay->Banner = &banner;

    engine::SceneObject& full = obj.createChild("AdFullScreen");
    full.setActive(false);
    addSprite(full, "AdDim", "Dim", 720, 1280, 0, 0).raycastTarget = true;  // blocks the game beneath
    addSprite(full, "AdCard", "PopupBg", 620, 860, 0, 0);
    addSprite(full, "AdLogo", "Logo", 220, 220, 0, 200);
    addLabel(full, "AdTitle", "Lumen", 64, 0, 40, true);
    addLabel(full, "AdText1", "Clear the board, one colour group at a time.", 26, 0, -40);
    addLabel(full, "AdText2", "4,800 score stages, 2,000 bead stages,", 26, 0, -90);
    addLabel(full, "AdText3", "an endless mode and seven bead skins.", 26, 0, -130);
    overlay->Countdown = &addLabel(full, "AdCountdown", "", 24, 200, 380);
    overlay->FullScreenTag = &addLabel(full, "AdTestTag", "Test ad", 24, -200, 380);

    engine::SceneObject& skip = full.createChild("AdSkip");
    skip.setLocalPosition(0, -320);
    skip.setActive(false);
    auto* skipSprite = skip.addComponent<engine::Sprite>("ButtonSecondary");
    skipSprite->size = {260, 90};
    auto* skipButton = skip.addComponent<engine::Button>();
    skipButton->size = {260, 90};
    skipButton->onClick = [overlay] { overlay->skip(); };
    addLabel(skip, "AdSkipText", "Skip", 32, 0, 0, true);
    overlay->SkipButton = &skip;
    overlay->FullScreen = &full;
}

void AdvertOverlay::showBanner(BannerPosition position, bool testMode) {
    if (Banner == nullptr) return;
    const float y = kCanvasHalfHeight - kBannerHeight / 2;
    Banner->setLocalPosition(0, position == BannerPosition::TopCenter ? y : -y);
    if (BannerTag != nullptr) BannerTag->object().setActive(testMode);
    Banner->setActive(true);
}

void AdvertOverlay::hideBanner() {
    if (Banner != nullptr) Banner->setActive(false);
}

bool AdvertOverlay::bannerShown() const { return Banner != nullptr && Banner->activeSelf(); }

void AdvertOverlay::showFullScreen(const FullScreenAdvert& advert, bool testMode,
                                   std::function<void(ShowResult)> done) {
    if (FullScreen == nullptr || fullScreenShown()) {
        if (done) done(ShowResult::Failed);
        return;
    }
    advert_ = advert;
    elapsed_ = 0;
    done_ = std::move(done);
    if (FullScreenTag != nullptr) FullScreenTag->object().setActive(testMode);
    if (SkipButton != nullptr) SkipButton->setActive(false);
    if (Countdown != nullptr) Countdown->text = secondsLeftText(advert.lengthSeconds);
    FullScreen->setActive(true);
}

bool AdvertOverlay::fullScreenShown() const { return FullScreen != nullptr && FullScreen->activeSelf(); }

bool AdvertOverlay::skipOffered() const {
    return fullScreenShown() && SkipButton != nullptr && SkipButton->activeSelf();
}

void AdvertOverlay::update() {
    if (!fullScreenShown()) return;
    elapsed_ += scene().clock().deltaTime();
    if (elapsed_ + engine::kTimeEpsilon >= advert_.lengthSeconds) {
        finish(ShowResult::Finished);
        return;
    }
    if (SkipButton != nullptr && elapsed_ + engine::kTimeEpsilon >= advert_.skipAfterSeconds)
        SkipButton->setActive(true);
    if (Countdown != nullptr) Countdown->text = secondsLeftText(advert_.lengthSeconds - elapsed_);
}

void AdvertOverlay::skip() {
    if (skipOffered()) finish(ShowResult::Skipped);
}

void AdvertOverlay::finish(ShowResult result) {
    if (FullScreen != nullptr) FullScreen->setActive(false);
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(result);
}

}  // namespace services
