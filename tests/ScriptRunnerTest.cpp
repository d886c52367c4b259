// The headless runner: its commands, and the errors that stop a script with the line number.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "engine/ScriptRunner.h"

namespace {

struct Runner : ::testing::Test {
    engine::Scene scene;
    std::ostringstream out;
    engine::ScriptRunner runner{scene, 1.0 / 60.0, out};
    int clicks = 0;
    bool backSeen = false;
    int backFrames = 0;

    struct BackWatcher : engine::Component {
        Runner* fixture = nullptr;
        void update() override {
            if (scene().input().backKeyHeld()) ++fixture->backFrames;
        }
    };

    void SetUp() override {
        engine::SceneObject& ok = scene.canvas().createChild("OkButton");
        ok.setLocalPosition(100, 200);
        auto* button = ok.addComponent<engine::Button>();
        button->size = {120, 60};
        button->onClick = [this] { ++clicks; };
        scene.canvas().createChild("Watcher").addComponent<BackWatcher>()->fixture = this;
        runner.setStateProvider([this] {
            return nlohmann::json{{"frame", scene.clock().frame()}, {"clicks", clicks}};
        });
        scene.begin();
    }
    int run(const std::string& script, std::string& error) {
        std::istringstream in(script);
        return runner.run(in, error);
    }
};

TEST_F(Runner, CommandsDriveTheSceneAndStatePrintsOneJsonLine) {
    std::string error;
    ASSERT_EQ(run("# start\nwait 0.5\nframes 3\nclick OkButton\ntap 100 200\ntap 0 0\npress 100 200\n"
                  "release 100 200\nback 4\nstate\n",
                  error),
              0)
        << error;
    const auto state = nlohmann::json::parse(out.str());
    EXPECT_EQ(state["clicks"], 3);
    EXPECT_EQ(state["frame"], 30 + 3 + 1 + 1 + 1 + 1 + 1 + 4 + 1);
    EXPECT_EQ(backFrames, 4);
}

TEST_F(Runner, QuitStopsBeforeTheRestOfTheScript) {
    std::string error;
    EXPECT_EQ(run("quit\nbogus\n", error), 0);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(Runner, MalformedLinesStopWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
    for (const Case c :
         {Case{"wait 1\nwait\n", "line 2: usage: wait SECONDS"}, Case{"wait -1\n", "line 1: usage: wait SECONDS"},
          Case{"frames 2x\n", "line 1: usage: frames COUNT"},
          Case{"\n\nclick Nowhere\n", "line 3: no widget named 'Nowhere'"}, Case{"tap 1\n", "line 1: usage: tap X Y"},
          Case{"back\n", "line 1: usage: back FRAMES"}, Case{"state now\n", "line 1: usage: state"},
          Case{"# fine\njump 3\n", "line 2: unknown command 'jump'"}}) {
        std::string error;
        EXPECT_EQ(run(c.script, error), 2) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

// Only what a click reaches and answers is listed: not a hidden button, a label, a button without
// a handler or one under another widget; a text field is, though it does not take the focus.
TEST_F(Runner, NamesListsTheActiveClickableObjectsOnce) {
    auto button = [&](engine::SceneObject& parent, const char* name, engine::Vec2 at) -> engine::Button& {
        engine::SceneObject& object = parent.createChild(name);
        object.setLocalPosition(at.x, at.y);
        auto* b = object.addComponent<engine::Button>();
        b->size = {80, 40};
        b->onClick = [] {};
        return *b;
    };
    engine::SceneObject& panel = scene.canvas().createChild("Panel");
    button(panel, "Hidden", {-200, 0});
    panel.setActive(false);
    button(scene.canvas(), "Covered", {-200, -300});
    engine::SceneObject& cover = scene.canvas().createChild("Cover");
    cover.setLocalPosition(-200, -300);
    auto* coverSprite = cover.addComponent<engine::Sprite>();
    coverSprite->size = {200, 200};
    coverSprite->raycastTarget = true;
    button(scene.canvas(), "NoHandler", {200, -300}).onClick = nullptr;
    scene.canvas().createChild("Title").addComponent<engine::Label>("Title")->size = {300, 60};
    engine::SceneObject& field = scene.canvas().createChild("NameField");
    field.setLocalPosition(0, -500);
    field.addComponent<engine::TextField>()->size = {300, 60};
    auto& again = button(scene.canvas(), "OkButton", {-100, 400});  // a second object of that name

    std::string error;
    ASSERT_EQ(run("names\n", error), 0) << error;
    EXPECT_EQ(nlohmann::json::parse(out.str()), nlohmann::json({"OkButton", "NameField"}));
    again.interactable = false;
    panel.setActive(true);
    out.str("");
    ASSERT_EQ(run("names\n", error), 0) << error;
    EXPECT_EQ(nlohmann::json::parse(out.str()), nlohmann::json({"OkButton", "Hidden", "NameField"}));
    EXPECT_EQ(run("names all\n", error), 2);
    EXPECT_EQ(error, "line 1: usage: names");
}

TEST_F(Runner, ExtraCommandsTakeTheirArguments) {
    std::vector<std::string> seen;
    runner.addCommand("bead", [&](const std::vector<std::string>& args) -> std::string {
        if (args.size() != 2) return "usage: bead COL ROW";
        seen = args;
        return {};
    });
    std::string error;
    EXPECT_EQ(run("bead 3 4\n", error), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(run("bead 3\n", error), 2);
    EXPECT_EQ(error, "line 1: usage: bead COL ROW");
}

}  // namespace
