// What a new player sees around play: the end card's stars, the play panel's three targets, and
// the other screens' rough edges that a glance at the screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "tests/GameSceneFixture.h"

namespace {

using apptest::boardOf;

class PlayScreens : public apptest::GameSceneFixture {
protected:
    std::string spriteOf(const std::string& name) {
        engine::SceneObject* o = scene->find(name);
        if (o == nullptr || !o->activeInHierarchy()) return "";
        return o->getComponent<engine::Sprite>()->spriteName;
    }
    // Every label in view under the object, as the player reads it.
    std::vector<std::string> shownTexts(const std::string& under) {
        std::vector<std::string> texts;
        const engine::SceneObject* root = scene->find(under);
        scene->forEachObject([&](engine::SceneObject& o) {
            const engine::SceneObject* up = &o;
            while (up != nullptr && up != root) up = up->parent();
            if (up == nullptr || !o.activeInHierarchy()) return;
            if (const auto* l = o.getComponent<engine::Label>(); l != nullptr && !l->shownText().empty())
                texts.push_back(l->shownText());
        });
        return texts;
    }
};

// Stage 1 of S is two pairs (6 points each), stage 2 the same board with other targets.
TEST_F(PlayScreens, TheEndCardShowsTheStarsThisPlayEarned) {
    struct Case {
        int v1, v2, v3;
        int presses;  // pairs cleared, 6 points each
        std::vector<std::string> stars;
    };
    const Case cases[] = {
        {12, 20, 30, 2, {"StarOK", "StarNon", "StarNon"}},
        {6, 12, 30, 2, {"StarOK", "StarOK", "StarNon"}},
        {6, 8, 12, 2, {"StarOK", "StarOK", "StarOK"}},
        {500, 600, 700, 2, {"StarNon", "StarNon", "StarNon"}},
    };
    for (const Case& c : cases) {
        writeStages({{0, boardOf({"00", "11"}), c.v1, c.v2, c.v3}}, apptest::defaultStagesB());
        relaunch();
        toMenu();
        startStage(1, 0);
        bead(0, 0);
        bead(0, 0);
        run(1.5);
        ASSERT_TRUE(popupOpen("SprPlayEnd")) << c.v1;
        EXPECT_EQ((std::vector<std::string>{spriteOf("EndStar1"), spriteOf("EndStar2"), spriteOf("EndStar3")}), c.stars)
            << c.v1 << " " << c.v2 << " " << c.v3;
        EXPECT_EQ(spriteOf("EndEndless"), "") << "no endless badge after a stage";
    }
}

TEST_F(PlayScreens, TheEndlessEndCardShowsItsBadgeAndNoStars) {
    launch();
    toMenu();
    click("GamePlay3Click");
    run(0.5);
    while (pressAnyGroup()) {
    }
    run(1.5);
    ASSERT_TRUE(popupOpen("SprPlayEnd"));
    EXPECT_EQ(spriteOf("EndStar1"), "");
    EXPECT_TRUE(scene->find("EndEndless")->activeInHierarchy());
}

TEST_F(PlayScreens, ThePlayPanelShowsTheThreeTargetsAndOneScore) {
    writeStages({{0, boardOf({"00", "11"}), 12, 20, 30}, {1, boardOf({"00", "11"}), 6, 12, 30}},
                {{0, boardOf({"00"}), 2, 3, 4, 2}});
    launch();
    toMenu();
    startStage(1, 0);
    EXPECT_EQ(state()["targets"], nlohmann::json::array({"12", "20", "30"}));
    std::vector<std::string> texts = shownTexts("PanPlay");
    const auto isScore = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return t == "score";
    };
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), isScore), 1) << "one \"Score\" caption, over the running score";
    for (const char* target : {"12", "20", "30"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), target), texts.end()) << target;
    EXPECT_EQ(state()["targetStars"], 0);
    // Two stars from the stored best light the first two targets, the third stays dim.
    bead(0, 0);
    bead(0, 0);
    run(1.5);
    click("GoToNextStageClick");
    click("GoToListClick");
    click("List010100");
    run(0.5);
    EXPECT_EQ(state()["targets"], nlohmann::json::array({"6", "12", "30"}));
    bead(0, 0);
    bead(0, 0);
    run(1.5);
    click("SprPlayEndRestart");
    run(0.5);
    EXPECT_EQ(state()["targetStars"], 2);
    EXPECT_TRUE(scene->find("SprSSS2")->activeInHierarchy());
    EXPECT_FALSE(scene->find("SprSSS3")->activeInHierarchy());
}

}  // namespace
