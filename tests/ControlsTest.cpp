// The desktop controls: key and pad names, the focus moving over the widgets a tap reaches and
// pressing them by the tap's own path, the play shortcuts, and the kept window place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/KeyShortcuts.h"
#include "engine/AtomicFile.h"
#include "engine/Controls.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "engine/sdl/WindowPlace.h"
#include "TestSandbox.h"

namespace {

TEST(KeyNames, ParseModifiersAndCanonicalNames) {
    struct Case {
        const char* text;
        const char* name;  // nullptr: refused
        bool ctrl = false, alt = false;
    };
    for (const Case& c :
         {Case{"Left", "Left"}, Case{"left", "Left"}, Case{"Return", "Return"}, Case{"enter", "Return"}, Case{"u", "U"},
          Case{"ctrl+z", "Z", true}, Case{"Ctrl+Z", "Z", true}, Case{"alt+return", "Return", false, true},
          Case{"F11", "F11"}, Case{"f13", nullptr}, Case{"esc", "Escape"}, Case{"hyper+z", nullptr},
          Case{"ctrl+", nullptr}, Case{"", nullptr}, Case{"Wobble", nullptr}}) {
        const auto key = engine::parseKeyStroke(c.text);
        if (c.name == nullptr) {
            EXPECT_FALSE(key) << c.text;
            continue;
        }
        ASSERT_TRUE(key) << c.text;
        EXPECT_EQ(key->name, c.name) << c.text;
        EXPECT_EQ(key->ctrl, c.ctrl) << c.text;
        EXPECT_EQ(key->alt, c.alt) << c.text;
    }
    EXPECT_FALSE(engine::isPressKey(*engine::parseKeyStroke("alt+return")));  // full screen, not a press
    EXPECT_TRUE(engine::isPressKey(*engine::parseKeyStroke("space")));
    EXPECT_FALSE(engine::parsePadButton("x"));
    EXPECT_EQ(engine::parsePadButton("DpLeft"), engine::PadButton::DpadLeft);
}

struct ClickCount : engine::Component {
    std::vector<std::string>* log = nullptr;
    void onPointerDown() override { log->push_back(object().name() + " down"); }
    void onPointerUp() override { log->push_back(object().name() + " up"); }
};

class FocusGrid : public ::testing::Test {
protected:
    engine::Scene scene;
    std::vector<std::string> log;

    engine::Button& add(const std::string& name, engine::Vec2 at, engine::Vec2 size = {80, 80}) {
        engine::SceneObject& o = scene.canvas().createChild(name);
        o.setLocalPosition(at.x, at.y);
        auto* b = o.addComponent<engine::Button>();
        b->size = size;
        b->onClick = [this, name] { log.push_back(name + " click"); };
        o.addComponent<ClickCount>()->log = &log;
        return *b;
    }
    std::string focused() const {
        const engine::Widget* w = scene.focus().current();
        return w == nullptr ? "" : w->object().name();
    }
    void key(const char* name) { scene.keyStroke(*engine::parseKeyStroke(name)); }
};

// Three by three buttons, 100 apart, the middle one at the canvas centre.
TEST_F(FocusGrid, ArrowsMoveToTheNearestWidgetThatWayAndStopAtTheEdge) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            add("B" + std::to_string(c) + std::to_string(r), {(c - 1) * 100.0f, (r - 1) * 100.0f});
    scene.begin();
    EXPECT_EQ(focused(), "");
    key("Left");  // the first arrow only shows the focus, on the widget nearest the centre
    EXPECT_EQ(focused(), "B11");
    struct Step {
        const char* key;
        const char* expected;
    };
    for (const Step s : {Step{"Left", "B01"}, Step{"Left", "B01"}, Step{"Up", "B02"}, Step{"Right", "B12"},
                         Step{"Down", "B11"}, Step{"Down", "B10"}, Step{"Right", "B20"}}) {
        key(s.key);
        EXPECT_EQ(focused(), s.expected) << s.key;
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(FocusGrid, ThePressIsATapAndTheFocusSkipsCoveredAndDisabledWidgets) {
    add("Left", {-200, 0});
    engine::Button& middle = add("Middle", {0, 0});
    add("Right", {200, 0});
    add("Far", {300, 0});
    add("Cover", {200, 0}, {120, 120}).onClick = nullptr;  // covers Right, takes no focus itself
    scene.begin();
    key("Left");
    EXPECT_EQ(focused(), "Middle");
    key("Right");
    EXPECT_EQ(focused(), "Far");  // Right is under Cover: a tap would not reach it
    key("Left");
    EXPECT_EQ(focused(), "Middle");
    key("Return");
    EXPECT_EQ(log, (std::vector<std::string>{"Middle down", "Middle up", "Middle click"}));
    EXPECT_EQ(focused(), "Middle");  // the keys keep the focus after their own press

    middle.interactable = false;  // a button that cannot be used now: the focus moves to the nearest
    EXPECT_EQ(focused(), "Left");
    middle.interactable = true;
    EXPECT_EQ(focused(), "Middle");  // usable again: the focus comes back where it was
    scene.pointerDown({-200, 0});    // the player's own press hides it
    scene.pointerUp({-200, 0});
    EXPECT_EQ(focused(), "");
}

// Where the focus lands when its screen opens or its widget goes away, and what a press key
// does while it is hidden.
TEST_F(FocusGrid, TheFocusLandsOnTheDefaultAndOnePressActsOnAScreenJustOpened) {
    engine::SceneObject& menu = scene.canvas().createChild("Menu");
    auto addTo = [&](engine::SceneObject& parent, const std::string& name, engine::Vec2 at) -> engine::Button& {
        engine::SceneObject& o = parent.createChild(name);
        o.setLocalPosition(at.x, at.y);
        auto* b = o.addComponent<engine::Button>();
        b->size = {80, 80};
        b->onClick = [this, name] { log.push_back(name + " click"); };
        return *b;
    };
    addTo(menu, "First", {0, 200}).defaultFocus = true;
    addTo(menu, "Second", {0, 0});  // nearest the centre, where the focus used to come first
    engine::SceneObject& popup = scene.canvas().createChild("Popup");
    popup.setActive(false);
    engine::SceneObject& dim = popup.createChild("Dim");
    auto* cover = dim.addComponent<engine::Sprite>("Dim");
    cover->size = {720, 1280};
    cover->raycastTarget = true;
    addTo(popup, "Cancel", {-100, -300}).defaultFocus = true;
    addTo(popup, "Replace", {100, -300});
    scene.begin();

    key("Return");  // one press, nothing shown yet: the default is pressed at once
    EXPECT_EQ(log, (std::vector<std::string>{"First click"}));
    EXPECT_EQ(focused(), "First");
    key("Down");
    EXPECT_EQ(focused(), "Second");
    popup.setActive(true);  // a pop-up opens over the focused widget: the focus stays in view, on its default
    EXPECT_EQ(focused(), "Cancel");
    key("Down");  // nothing below: it stays on the harmless answer
    EXPECT_EQ(focused(), "Cancel");
    popup.setActive(false);
    EXPECT_EQ(focused(), "First");

    scene.pointerDown({0, 0});  // a pointer user: hidden, and the first arrow shows the default
    scene.pointerUp({0, 0});
    EXPECT_EQ(focused(), "");
    key("Down");
    EXPECT_EQ(focused(), "First");
}

TEST_F(FocusGrid, TheArrowsGiveATextFieldTheTypingAndTakeItBack) {
    add("Button", {0, -200});
    engine::SceneObject& box = scene.canvas().createChild("Field");
    auto* field = box.addComponent<engine::TextField>();
    field->size = {300, 60};
    scene.begin();
    key("Down");
    EXPECT_EQ(focused(), "Field");
    EXPECT_TRUE(field->focused());
    EXPECT_TRUE(scene.focus().typeIntoField("ab"));
    EXPECT_EQ(field->text(), "ab");
    key("Down");
    EXPECT_EQ(focused(), "Button");
    EXPECT_FALSE(field->focused()) << "Backspace is the back key again once the focus has left the field";
}

TEST_F(FocusGrid, FullScreenKeysSwitchThroughThePlatform) {
    scene.begin();
    std::vector<bool> asked;
    for (const char* name : {"F11", "alt+return", "F11"}) key(name);
    EXPECT_TRUE(scene.platform().fullScreen());  // headless: only the state, switched three times
    scene.platform().fullScreenSwitch = [&](bool full) {
        asked.push_back(full);
        return false;  // the window refused
    };
    key("F11");
    EXPECT_EQ(asked, (std::vector<bool>{false}));
    EXPECT_TRUE(scene.platform().fullScreen()) << "a refused switch keeps the state";
}

TEST_F(FocusGrid, TheGamepadMovesAndPressesTheSameFocus) {
    add("A", {0, 0});
    add("B", {0, 200});
    scene.begin();
    scene.padButton(engine::PadButton::DpadUp);
    scene.padButton(engine::PadButton::DpadUp);
    EXPECT_EQ(focused(), "B");
    scene.padButton(engine::PadButton::A);
    EXPECT_EQ(log.back(), "B click");
    EXPECT_FALSE(scene.padButton(engine::PadButton::B));  // B is the back end's back key
}

// One pointer: a second press while one is held reaches nothing, nor does a press key (it
// presses through the same pointer); the release ends the press that is held.
TEST_F(FocusGrid, ASecondPressWhileOneIsHeldReachesNothing) {
    add("First", {-200, 0});
    add("Second", {200, 0});
    scene.begin();
    key("Right");
    key("Right");
    ASSERT_EQ(focused(), "Second");
    scene.pointerDown({-200, 0});
    scene.pointerDown({200, 0});
    key("Return");
    scene.pointerUp({-200, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"First down", "First up", "First click"}));
    EXPECT_FALSE(scene.pointerHeld());
    scene.pointerDown({200, 0});  // and the pointer is free again
    scene.pointerUp({200, 0});
    EXPECT_EQ(log.back(), "Second click");
}

TEST_F(FocusGrid, AShortcutClicksItsButtonOnlyWhereATapReachesIt) {
    add("GameUndoStartClick", {0, 0});
    add("SoundClick", {200, 0});
    add("GameRedoClick", {-200, 0});
    engine::SceneObject& shortcuts = scene.canvas().createChild("KeyShortcuts");
    shortcuts.addComponent<KeyShortcuts>();
    scene.begin();
    key("ctrl+z");
    key("u");
    key("m");
    key("ctrl+shift+z");
    key("ctrl+y");
    key("y");
    key("shift+z");  // no shortcut
    EXPECT_EQ(log, (std::vector<std::string>{"GameUndoStartClick click", "GameUndoStartClick click", "SoundClick click",
                                             "GameRedoClick click", "GameRedoClick click", "GameRedoClick click"}));
    log.clear();
    add("Popup", {0, 0}, {600, 600}).onClick = nullptr;  // a pop-up over both
    key("u");
    key("m");
    key("r");  // no restart button at all
    EXPECT_TRUE(log.empty());
}

TEST(WindowPlace, ReadsOnlyAWholeSensiblePlace) {
    EXPECT_EQ(engine::sdl::WindowPlace::parse(R"({"x": -20, "y": 40, "width": 540, "height": 960})"),
              (engine::sdl::WindowPlace{-20, 40, 540, 960}));
    for (const char* bad :
         {"", "[]", "{", R"({"x": 1, "y": 2, "width": 540})", R"({"x": 1, "y": 2, "width": 540, "height": 1e9})",
          R"({"x": 1, "y": 2, "width": 5, "height": 960})", R"({"x": 1.5, "y": 2, "width": 540, "height": 960})",
          R"({"x": "1", "y": 2, "width": 540, "height": 960})",
          R"({"x": 99999999999, "y": 2, "width": 540, "height": 960})"}) {
        std::string problem;
        EXPECT_FALSE(engine::sdl::WindowPlace::parse(bad, &problem)) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
}

TEST(WindowPlace, SavedWholeAndReadBackAndARuinedFileIsIgnored) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("lumen-window-place-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EXPECT_FALSE(engine::sdl::WindowPlace::load(dir));
    const engine::sdl::WindowPlace place{10, 20, 600, 900};
    place.save(dir);
    EXPECT_EQ(engine::sdl::WindowPlace::load(dir), place);
    std::ofstream(dir + "/Window.json") << std::string(10000, '{');
    EXPECT_FALSE(engine::sdl::WindowPlace::load(dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
