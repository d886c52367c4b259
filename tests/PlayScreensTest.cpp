// What a new player sees around play: the end card's stars, the play panel's three targets, and
// the other screens' rough edges that a glance at the screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "art/SpriteArt.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "tests/GameSceneFixture.h"

namespace {

using apptest::boardOf;

class PlayScreens : public apptest::GameSceneFixture {
protected:
    // Gives an empty string both for an object that does not exist and for one out of view, so
    // comparing with "" checks that nothing is shown. An object in view must have a Sprite.
    std::string spriteOf(const std::string& name) {
        engine::SceneObject* o = scene->find(name);
        if (o == nullptr || !o->activeInHierarchy()) return "";
        return o->getComponent<engine::Sprite>()->spriteName;
    }
    // Every label in view under the object, as the player reads it.
    std::vector<std::string> shownTexts(const std::string& under) {
        std::vector<std::string> texts;
        const engine::SceneObject* root = scene->find(under);
        // Visits the whole scene and keeps an object when the climb through its parents meets the
        // root, the root itself included. If no object has the given name, the climb ends at null
        // each time and the list stays empty.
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
    // Both pairs are cleared in every case, for 12 points. Targets 6, 8, 12 give three stars,
    // since reaching a target exactly counts; targets 6, 12, 30 give two.
    const Case cases[] = {
        {12, 20, 30, 2, {"StarOK", "StarNon", "StarNon"}},
        {6, 12, 30, 2, {"StarOK", "StarOK", "StarNon"}},
        {6, 8, 12, 2, {"StarOK", "StarOK", "StarOK"}},
        {500, 600, 700, 2, {"StarNon", "StarNon", "StarNon"}},
    };
    for (const Case& c : cases) {
        // The stages are written before the relaunch, so that the new run reads this case's
        // targets.
        writeStages({{0, boardOf({"00", "11"}), c.v1, c.v2, c.v3}}, apptest::defaultStagesB());
        relaunch();
        toMenu();
        startStage(gamemode::kStageS, 0);
        // The same cell is pressed twice: once the first pair is gone, the second pair has moved
        // into its place.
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
    // Plays whatever group is left until none can be pressed, which is what ends an endless board.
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
    startStage(gamemode::kStageS, 0);
    EXPECT_EQ(state()["targets"], nlohmann::json::array({"12", "20", "30"}));
    std::vector<std::string> texts = shownTexts("PanPlay");
    // Ignores case, so that a caption written "SCORE" counts too. The character goes through
    // unsigned char because tolower is undefined for negative values.
    const auto isScore = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return t == "score";
    };
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), isScore), 1) << "one \"Score\" caption, over the running score";
    for (const char* target : {"12", "20", "30"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), target), texts.end()) << target;
    // Nothing has been played on this stage yet, so no target is lit.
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
    // The 12 points just earned reach the targets 6 and 12 but not 30. The restart shows the panel
    // anew, now with that result as the stored best.
    click("SprPlayEndRestart");
    run(0.5);
    EXPECT_EQ(state()["targetStars"], 2);
    EXPECT_TRUE(scene->find("SprSSS2")->activeInHierarchy());
    EXPECT_FALSE(scene->find("SprSSS3")->activeInHierarchy());
}

}  // namespace

namespace {

// Edges of a widget on the canvas, with y growing upwards: top is the larger value.
struct Box {
    float left, right, bottom, top;
};
Box boxOf(const engine::Widget& w) {
    const engine::Vec2 c = w.canvasCentre(), s = w.canvasSize();
    return {c.x - s.x / 2, c.x + s.x / 2, c.y - s.y / 2, c.y + s.y / 2};
}
// The comparisons are strict, so boxes that merely share an edge do not overlap: one ending at x =
// 10 and one starting at 10 are apart.
bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}
// Here shared edges are allowed: a button flush with the card's border is still on it.
bool inside(const Box& in, const Box& out) {
    return in.left >= out.left && in.right <= out.right && in.bottom >= out.bottom && in.top <= out.top;
}

TEST_F(PlayScreens, TheOpenedSideMenuLeavesTheTitleAndTheNameInView) {
    launch();
    toMenu();
    click("MenuLeftHide");
    // Waits for the slide to finish, for at most 600 frames; the assertions after it tell a menu
    // that never opened from one still moving.
    for (int i = 0; i < 600 && state()["sideMenuSliding"].get<bool>(); ++i) step();
    ASSERT_FALSE(state()["sideMenuHidden"].get<bool>());
    ASSERT_FALSE(state()["sideMenuSliding"].get<bool>());
    for (const char* button : {"ShowDataLoad", "ShowDataSave", "BtnSkinSelect", "BtnAccount", "LoadLeaderBoard"})
        for (const char* text : {"HeaderTitle", "LblUserID", "LblOffline"}) {
            const Box b = boxOf(*scene->find(button)->getComponent<engine::Button>());
            const Box t = boxOf(*scene->find(text)->getComponent<engine::Label>());
            EXPECT_FALSE(overlap(b, t)) << button << " covers " << text;
        }
}

TEST_F(PlayScreens, TheAccountScreensButtonsStayOnItsCard) {
    launch();
    toMenu();
    click("MenuLeftHide");
    run(1.5);
    click("BtnAccount");
    const auto* card = scene->find("AccountCard")->getComponent<engine::Sprite>();
    const Box image = boxOf(*card);
    // The visible card is smaller than its image. Its rectangle is measured from the image's top
    // left corner with y growing downwards, so the vertical values are subtracted from the top:
    // with the top at 100, y 10 and height 50, the card spans 40 to 90.
    const art::CardRect r = art::popupCardRect(image.right - image.left, image.top - image.bottom);
    const Box visible{image.left + static_cast<float>(r.x), image.left + static_cast<float>(r.x + r.width),
                      image.top - static_cast<float>(r.y + r.height), image.top - static_cast<float>(r.y)};
    int checked = 0;
    scene->forEachObject([&](engine::SceneObject& o) {
        const auto* b = o.getComponent<engine::Button>();
        // rfind with position 0 tests for a prefix: only buttons in view whose names begin with
        // "Account" are held to the card.
        if (b == nullptr || !o.activeInHierarchy() || o.name().rfind("Account", 0) != 0) return;
        ++checked;
        EXPECT_TRUE(inside(boxOf(*b), visible)) << o.name();
    });
    // Without this the test would pass when no button matched the prefix at all.
    EXPECT_GT(checked, 0);
}

// Player-facing texts never send the player to the configuration.
TEST(PlayerTexts, NoTextNamesAConfigurationKey) {
    std::ifstream in(std::string(LUMEN_SOURCE_DIR) + "/po/lumen.pot");
    // Matches lower-case words joined by a dot with no space, such as "sound.volume"; the end of a
    // sentence followed by a space does not match.
    const std::regex key(R"([a-z_]+\.[a-z_]+(\.[a-z_]+)*)");
    const std::regex file(R"(\.toml\b|\.json\b)");
    for (std::string line; std::getline(in, line);) {
        // Looks only at lines that open a message, since other lines of a template, such as source
        // references, may well contain file names.
        if (line.rfind("msgid ", 0) != 0) continue;
        EXPECT_FALSE(std::regex_search(line, key)) << line;
        EXPECT_FALSE(std::regex_search(line, file)) << line;
    }
}

}  // namespace

namespace {

TEST_F(PlayScreens, EverySkinHasANameAndItsPreviewShowsTheSymbols) {
    launch();
    toMenu();
    // The skins are opened from a running endless board, so that there are beads to look at after
    // the choice below.
    click("GamePlay3Click");
    run(0.5);
    click("ShowSkinSelect");
    std::vector<std::string> names;
    for (int skin = 0; skin < 7; ++skin) {
        engine::SceneObject* tile = scene->find("ClickSkin0" + std::to_string(skin));
        ASSERT_NE(tile, nullptr);
        const std::string name = tile->find("SkinName")->getComponent<engine::Label>()->text;
        EXPECT_EQ(name.find("Skin"), std::string::npos) << name;
        // The name is compared with those of the earlier tiles before it is added, so a count
        // above 0 means two skins share it.
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
        names.push_back(name);
        // The samples are the sprites the board draws for those colours in this skin.
        for (const char* sample : {"Bead2", "Bead4", "Bead5"}) {
            const std::string sprite = tile->find(sample)->getComponent<engine::Sprite>()->spriteName;
            EXPECT_TRUE(art::hasSprite(sprite)) << sprite;
            // sample[4] is the digit in "Bead2", and the sprite's name must end in the same digit:
            // the preview of colour 2 needs a sprite ending in 2.
            EXPECT_EQ(sprite.back(), sample[4]) << "skin " << skin << ": " << sprite << " names its colour";
        }
    }
    click("ClickSkin00");
    for (const auto& bead : BeadMgr::instance->BaseBeadList) {
        const int colour = bead->ColorIdx();
        // Pieces whose colour is outside 0 to 7 have no numbered sprite to compare here; colour 3,
        // for one, must show "White3".
        if (colour < 0 || colour > 7) continue;
        EXPECT_EQ(bead->sprite()->spriteName, "White" + std::to_string(colour));
    }
}

}  // namespace
