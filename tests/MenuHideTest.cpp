// The side-menu slide: the buttons glide out from behind the left edge and back, at the fixed
// speed in world units, land exactly on their places and ignore clicks while they move.
#include "app/MenuHide.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/Math.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class SideMenu : public testing::Test {
protected:
    void SetUp() override {
        ClsData::reset();
        scene = std::make_unique<engine::Scene>(engine::PlatformInfo{});
        engine::SceneObject& row = scene->canvas().createChild("SideMenu");
        auto button = [&](const char* name) {
            engine::SceneObject& b = row.createChild(name);
            b.addComponent<engine::Button>();
            b.setLocalPosition(MenuHide::kHiddenX, MenuHide::kRestY);
            b.setActive(false);
            return &b;
        };
        load = button("ShowDataLoad");
        save = button("ShowDataSave");
        skin = button("BtnSkinSelect");
        engine::SceneObject& tab = row.createChild("MenuLeftHide");
        tab.addComponent<engine::Sprite>("rightexit")->raycastTarget = true;
        menu = tab.addComponent<MenuHide>();
        menu->BtnDataLoad = load;
        menu->BtnDataSave = save;
        menu->BtnSkinSelect = skin;
        scene->begin();
    }
    void click() { ASSERT_TRUE(scene->clickObject("MenuLeftHide", nullptr)); }
    // Frames until the slide ends (bounded).
    int runSlide() {
        int frames = 0;
        while (menu->IsHideWorking && frames < 5000) {
            scene->step(kFrame);
            ++frames;
        }
        return frames;
    }
    std::string image() const { return menu->_spr->spriteName; }

    std::unique_ptr<engine::Scene> scene;
    MenuHide* menu = nullptr;
    engine::SceneObject *load = nullptr, *save = nullptr, *skin = nullptr;
};

TEST_F(SideMenu, FirstClickShowsTheButtonsAtTheirPlacesAndTheSecondHidesThem) {
    click();
    EXPECT_FALSE(menu->bMenuLeftHide) << "changes when the slide starts";
    EXPECT_TRUE(load->activeSelf() && save->activeSelf() && skin->activeSelf());
    const int frames = runSlide();
    EXPECT_EQ(load->localPosition(), (engine::Vec3{-295, 15, 0}));
    EXPECT_EQ(save->localPosition(), (engine::Vec3{-225, 15, 0}));
    EXPECT_EQ(skin->localPosition(), (engine::Vec3{-155, 15, 0}));
    EXPECT_EQ(image(), "leftexit");
    // 0.3 world units per second of frame time, one step every 0.02 s (every second frame): the
    // skin button travels 210 canvas units at 0.15 world units per second.
    const double canvasUnitsPerSecond = 0.15 / engine::kCanvasScale;
    EXPECT_NEAR(frames * kFrame, 210.0 / canvasUnitsPerSecond, 0.1);

    click();
    EXPECT_TRUE(menu->bMenuLeftHide);
    runSlide();
    for (engine::SceneObject* b : {load, save, skin}) {
        EXPECT_FALSE(b->activeSelf()) << b->name();
        EXPECT_EQ(b->localPosition(), (engine::Vec3{-365, 15, 0})) << b->name();
    }
    EXPECT_EQ(image(), "rightexit");
    EXPECT_FALSE(scene->clickObject("ShowDataLoad", nullptr)) << "hidden buttons take no clicks";
}

TEST_F(SideMenu, NearerButtonsArriveFirstAndWaitInPlace) {
    click();
    // Long enough for load (70 units) and save (140 units), not for skin (210 units).
    const double canvasUnitsPerSecond = 0.15 / engine::kCanvasScale;
    const int frames = static_cast<int>(175.0 / canvasUnitsPerSecond / kFrame);
    for (int i = 0; i < frames; ++i) scene->step(kFrame);
    EXPECT_EQ(load->localPosition().x, -295);
    EXPECT_LT(skin->localPosition().x, -155);
    EXPECT_GT(skin->localPosition().x, -365);
    EXPECT_TRUE(menu->IsHideWorking);
}

TEST_F(SideMenu, ClickDuringASlideIsIgnoredAndTheSlideCompletes) {
    click();
    for (int i = 0; i < 30; ++i) scene->step(kFrame);
    const float x = skin->localPosition().x;
    click();
    EXPECT_FALSE(menu->bMenuLeftHide);
    scene->step(kFrame);
    scene->step(kFrame);
    EXPECT_GT(skin->localPosition().x, x) << "still sliding out";
    runSlide();
    EXPECT_EQ(image(), "leftexit");
    EXPECT_EQ(skin->localPosition().x, -155);
}

}  // namespace
