// The scene tree, widget hit tests, pointer delivery and the single-instance rule.
#include <gtest/gtest.h>

#include "engine/Scene.h"
#include "engine/SingleInstance.h"
#include "engine/Widgets.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct PressLog : engine::Component {
    std::vector<std::string>* log = nullptr;
    void onPointerDown() override { log->push_back(object().name() + " down"); }
    void onPointerUp() override { log->push_back(object().name() + " up"); }
    void onPointerClick() override { log->push_back(object().name() + " click"); }
};

engine::SceneObject& addButton(engine::SceneObject& parent, const std::string& name, engine::Vec2 pos,
                               engine::Vec2 size, std::vector<std::string>* log) {
    engine::SceneObject& o = parent.createChild(name);
    o.setLocalPosition(pos.x, pos.y);
    auto* b = o.addComponent<engine::Button>();
    b->size = size;
    o.addComponent<PressLog>()->log = log;
    return o;
}

TEST(SceneTree, WorldPositionFollowsParentsAndCanvasScale) {
    engine::Scene scene;
    engine::SceneObject& panel = scene.canvas().createChild("Panel");
    panel.setLocalPosition(100, -150);
    panel.setLocalScale(0.5f, 0.5f);
    engine::SceneObject& child = panel.createChild("Child");
    child.setLocalPosition(40, 20);
    EXPECT_FLOAT_EQ(child.canvasPosition().x, 120);
    EXPECT_FLOAT_EQ(child.canvasPosition().y, -140);
    EXPECT_FLOAT_EQ(child.worldPosition().x, 120 * engine::kCanvasScale);

    engine::SceneObject& other = scene.canvas().createChild("Other");
    other.setLocalPosition(-300, 0);
    child.setParent(other);  // keeps its place on screen
    EXPECT_NEAR(child.canvasPosition().x, 120, 1e-3);
    EXPECT_NEAR(child.canvasPosition().y, -140, 1e-3);
    EXPECT_EQ(scene.find("Child"), &child);
    EXPECT_EQ(scene.canvas().findPath("Other/Child"), &child);
}

TEST(SceneTree, InactiveParentHidesChildrenFromUpdatesAndPresses) {
    engine::Scene scene;
    std::vector<std::string> log;
    engine::SceneObject& panel = scene.canvas().createChild("Panel");
    addButton(panel, "Ok", {0, 0}, {100, 50}, &log);
    scene.begin();
    panel.setActive(false);
    EXPECT_EQ(scene.widgetAt({0, 0}), nullptr);
    std::string error;
    EXPECT_FALSE(scene.clickObject("Ok", &error));
    EXPECT_NE(error.find("not active"), std::string::npos);
    EXPECT_FALSE(scene.clickObject("Nope", &error));
    EXPECT_NE(error.find("Nope"), std::string::npos);
}

TEST(WidgetHitTest, TopmostActiveWidgetUnderThePointerTakesThePress) {
    engine::Scene scene;
    std::vector<std::string> log;
    addButton(scene.canvas(), "Below", {0, 0}, {200, 200}, &log);
    engine::SceneObject& above = addButton(scene.canvas(), "Above", {50, 0}, {100, 100}, &log);
    scene.begin();

    struct Case {
        engine::Vec2 point;
        const char* expected;
    };
    for (const Case c : {Case{{50, 0}, "Above"}, Case{{99, 49}, "Above"}, Case{{-60, 0}, "Below"},
                         Case{{0, 99}, "Below"}, Case{{0, 101}, nullptr}, Case{{101, 0}, nullptr}}) {
        engine::Widget* w = scene.widgetAt(c.point);
        if (c.expected == nullptr) {
            EXPECT_EQ(w, nullptr) << c.point.x << "," << c.point.y;
        } else {
            ASSERT_NE(w, nullptr) << c.expected;
            EXPECT_EQ(w->object().name(), c.expected);
        }
    }
    // A widget scaled to nothing cannot be hit (a removed bead shrinks to zero).
    above.setLocalScale(0, 0);
    EXPECT_EQ(scene.widgetAt({50, 0})->object().name(), "Below");
}

TEST(WidgetHitTest, ReleaseGoesToThePressedObjectAndClickNeedsTheSameObject) {
    engine::Scene scene;
    std::vector<std::string> log;
    addButton(scene.canvas(), "Left", {-100, 0}, {100, 100}, &log);
    addButton(scene.canvas(), "Right", {100, 0}, {100, 100}, &log);
    scene.begin();
    scene.pointerDown({-100, 0});
    scene.pointerUp({-100, 10});
    scene.pointerDown({-100, 0});
    scene.pointerUp({100, 0});  // dragged off: released, not clicked
    EXPECT_EQ(log, (std::vector<std::string>{"Left down", "Left up", "Left click", "Left down", "Left up"}));
}

TEST(Widgets, ToggleAndDropdownNotifyOnlyOnChange) {
    engine::Scene scene;
    engine::SceneObject& o = scene.canvas().createChild("T");
    auto* toggle = o.addComponent<engine::Toggle>();
    auto* drop = scene.canvas().createChild("D").addComponent<engine::Dropdown>();
    drop->options = {"English", "Korean", "Japanese"};
    std::vector<int> heard;
    toggle->onValueChanged = [&](bool on) { heard.push_back(on ? 1 : 0); };
    drop->onValueChanged = [&](int v) { heard.push_back(10 + v); };
    scene.begin();
    toggle->setIsOn(false);
    toggle->setIsOn(true);
    ASSERT_TRUE(scene.clickObject("T", nullptr));
    drop->setValue(0);
    ASSERT_TRUE(scene.clickObject("D", nullptr));
    drop->setValue(2);
    ASSERT_TRUE(scene.clickObject("D", nullptr));  // wraps to the first entry
    EXPECT_EQ(heard, (std::vector<int>{1, 0, 11, 12, 10}));
}

struct Manager : engine::Component, engine::SingleInstance<Manager> {
    void awake() override { registerInstance(this); }
};

TEST(SingleInstanceRule, SecondCopyDestroysItsOwnObjectAndRegistrationEndsWithTheScene) {
    {
        engine::Scene scene;
        auto* first = scene.canvas().createChild("First").addComponent<Manager>();
        scene.canvas().createChild("Second").addComponent<Manager>();
        scene.begin();
        EXPECT_EQ(Manager::instance, first);
        scene.step(kFrame);
        EXPECT_NE(scene.find("First"), nullptr);
        EXPECT_EQ(scene.find("Second"), nullptr);
    }
    EXPECT_EQ(Manager::instance, nullptr);
    engine::Scene again;
    auto* fresh = again.canvas().createChild("Fresh").addComponent<Manager>();
    again.begin();
    EXPECT_EQ(Manager::instance, fresh);
}

// The player's quit: at once without a holder or when it declines; held, further asks change
// nothing, and a holder that goes away lets the held quit go.
TEST(SceneQuit, AHeldQuitWaitsForItsHolderAndGoesWhenTheHolderGoes) {
    engine::Scene scene;
    engine::SceneObject& saver = scene.canvas().createChild("Saver");
    auto* holder = saver.addComponent<engine::Component>();
    scene.begin();
    int asked = 0;
    bool hold = false;
    scene.setQuitHolder(holder, [&] {
        ++asked;
        return hold;
    });
    scene.requestQuit();
    EXPECT_TRUE(scene.platform().quitRequested()) << "the holder declined";

    engine::Scene held;
    engine::SceneObject& other = held.canvas().createChild("Saver");
    held.begin();
    hold = true;
    asked = 0;
    held.setQuitHolder(other.addComponent<engine::Component>(), [&] {
        ++asked;
        return hold;
    });
    held.requestQuit();
    held.requestQuit();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(held.quitHeld());
    EXPECT_FALSE(held.platform().quitRequested());
    other.destroy();
    held.step(kFrame);
    EXPECT_TRUE(held.platform().quitRequested());
    EXPECT_FALSE(held.quitHeld());
}

struct Lifecycle : engine::Component {
    std::vector<std::string>* log = nullptr;
    void awake() override { log->push_back(object().name() + " awake"); }
    void start() override { log->push_back(object().name() + " start"); }
};

TEST(SceneLifecycle, EveryAwakeRunsBeforeAnyStartAndTemplatesAwakeWhenMade) {
    engine::Scene scene;
    std::vector<std::string> log;
    scene.canvas().createChild("A").addComponent<Lifecycle>()->log = &log;
    scene.canvas().createChild("B").addComponent<Lifecycle>()->log = &log;
    scene.begin();
    EXPECT_EQ(log, (std::vector<std::string>{"A awake", "B awake", "A start", "B start"}));
    log.clear();
    scene.instantiate([&](engine::SceneObject& o) { o.addComponent<Lifecycle>()->log = &log; }, scene.canvas(), "Copy");
    EXPECT_EQ(log, (std::vector<std::string>{"Copy awake"}));
    scene.step(kFrame);
    EXPECT_EQ(log.back(), "Copy start");
}

TEST(PackagedFiles, RequestCompletesOnALaterFrameAndResolvesTheJarForm) {
    engine::PlatformInfo info;
    info.dataPath = LUMEN_SOURCE_DIR;
    engine::Scene scene(info);
    scene.begin();
    auto request = scene.fetchPackagedFile("jar:file://" + info.dataPath + "!/assets/lumen.toml");
    EXPECT_FALSE(request->done);
    scene.step(kFrame);
    ASSERT_TRUE(request->done);
    EXPECT_TRUE(request->ok);
    EXPECT_NE(request->text.find("[cipher]"), std::string::npos);
    auto missing = scene.fetchPackagedFile("jar:file://" + info.dataPath + "!/assets/none.xml");
    scene.step(kFrame);
    EXPECT_TRUE(missing->done);
    EXPECT_FALSE(missing->ok);
}

TEST(PlatformLanguage, LocaleNamesMapToTheLanguagesTheGameTellsApart) {
    using L = engine::SystemLanguage;
    struct Case {
        const char* locale;
        L language;
    };
    for (const Case c : {Case{"ko_KR.UTF-8", L::Korean}, Case{"ja_JP", L::Japanese}, Case{"zh", L::Chinese},
                         Case{"zh_CN.UTF-8", L::ChineseSimplified}, Case{"zh_TW", L::ChineseTraditional},
                         Case{"en_US.UTF-8", L::English}, Case{"C", L::English}, Case{"de_DE", L::Other}})
        EXPECT_EQ(engine::systemLanguageFromLocale(c.locale), c.language) << c.locale;
}

TEST(PlatformOpenURL, AddressIsPassedToTheOpenerAsOneArgument) {
    engine::Platform platform;
    std::vector<std::string> opened;
    platform.urlOpener = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    EXPECT_TRUE(platform.openURL("https://example.org/a b;rm -rf /"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a b;rm -rf /"}));
}

}  // namespace
