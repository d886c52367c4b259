// The whole game played from the keyboard: where the focus stands as screens open, the first
// arrow of a screen, the harmless default of a question, the language list, the account
// fields, and M and the speaker button switching the sound effects.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/Controls.h"
#include "engine/Widgets.h"
#include "tests/GameSceneFixture.h"

namespace {

class KeyboardReach : public apptest::GameSceneFixture {
protected:
    void key(const char* name) {
        scene->keyStroke(*engine::parseKeyStroke(name));
        step();
    }
    std::string focus() {
        const nlohmann::json s = state();
        return s["focus"].is_null() ? "" : s["focus"].get<std::string>();
    }
};

TEST_F(KeyboardReach, OneReturnStartsAndTheFocusStaysInViewFromScreenToScreen) {
    launch();
    run(2.05);
    key("Return");
    EXPECT_TRUE(isShown("PanMenu")) << "one press leaves the start screen";
    EXPECT_EQ(focus(), "GamePlay1Click") << "the menu opens with the focus on its first mode";
    key("Return");
    run(0.2);
    EXPECT_EQ(level(), menulevel::kListS);
    EXPECT_NE(focus(), "") << "the stage list opens with the focus in view";
}

TEST_F(KeyboardReach, TheFirstArrowOnAScreenOpenedByThePointerLandsOnItsFirstChoice) {
    struct Case {
        const char* open;  // clicked with the pointer, which hides the focus
        const char* key;
        const char* expected;
    };
    for (const Case& c :
         {Case{"", "Down", "GamePlay1Click"}, Case{"", "Up", "GamePlay1Click"},
          Case{"ShowDataLoad", "Down", "DataCloudLoadCancel"}, Case{"ShowDataLoad", "Right", "DataCloudLoadCancel"},
          Case{"ShowDataSave", "Down", "DataCloudSaveCancel"}}) {
        relaunch();
        toMenu();
        if (*c.open != '\0') {
            click("MenuLeftHide");
            run(1.0);
            click(c.open);
        }
        scene->pointerDown({0, -2000});  // a pointer press hides the focus
        scene->pointerUp({0, -2000});
        EXPECT_EQ(focus(), "");
        key(c.key);
        EXPECT_EQ(focus(), c.expected) << c.open << " " << c.key;
    }
}

TEST_F(KeyboardReach, TheCloudLoadQuestionNeverReplacesProgressOnAPlainPress) {
    launch();
    toMenu();
    click("MenuLeftHide");
    run(1.0);
    key("Up");  // the keys take over
    click("ShowDataLoad");
    EXPECT_TRUE(popupOpen("SprDataLoad"));
    EXPECT_EQ(focus(), "DataCloudLoadCancel");
    key("Down");
    key("Return");
    EXPECT_FALSE(popupOpen("SprDataLoad"));
    EXPECT_FALSE(popupOpen("SprCloudLoadLoading")) << "the load never started";
}

TEST_F(KeyboardReach, ABeadPressedByTheKeysLeavesTheFocusOnTheBoard) {
    launch();
    toMenu();
    startStage(gamemode::kStageS, 0);
    key("Up");
    ASSERT_TRUE(state().contains("focusCell"));
    // Stage 1 is two pairs: put the focus on the bottom-left bead and clear its pair.
    for (int i = 0; i < 12 && state()["focusCell"] != nlohmann::json::array({0, 0}); ++i)
        key(state()["focusCell"][0].get<int>() > 0 ? "Left" : "Down");
    ASSERT_EQ(state()["focusCell"], nlohmann::json::array({0, 0}));
    key("Return");
    run(1.0);
    EXPECT_EQ(ClsData::G_CurrScore, 6);
    EXPECT_TRUE(state().contains("focusCell")) << "the focus moved to the nearest bead left";
    key("Return");
    run(1.5);
    EXPECT_TRUE(popupOpen("SprPlayEnd"));
    EXPECT_EQ(focus(), "GoToNextStageClick");
}

TEST_F(KeyboardReach, TheLanguageChoiceOpensAListAndTheKeysChooseFromIt) {
    launch();
    toMenu();
    click("dropLang");
    EXPECT_TRUE(scene->find("PanLangSelect")->activeSelf());
    EXPECT_EQ(ClsData::G_LangSelect, 0) << "opening the list changes nothing";
    key("Down");  // shows the focus, on the language in use
    EXPECT_EQ(focus(), "LangOption0");
    key("Down");
    key("Down");
    key("Return");
    EXPECT_EQ(ClsData::G_LangSelect, 2);
    EXPECT_FALSE(scene->find("PanLangSelect")->activeSelf());
    click("dropLang");
    back();
    EXPECT_FALSE(scene->find("PanLangSelect")->activeSelf()) << "the back key closes the list";
    EXPECT_EQ(level(), menulevel::kMenu) << "and only the list";
    EXPECT_EQ(ClsData::G_LangSelect, 2);
}

TEST_F(KeyboardReach, FullScreenIsSwitchedAndShownInTheState) {
    launch();
    EXPECT_FALSE(state()["fullScreen"].get<bool>());
    key("F11");
    EXPECT_TRUE(state()["fullScreen"].get<bool>());
    key("alt+return");
    EXPECT_FALSE(state()["fullScreen"].get<bool>());
}

// The speaker button and M are the sound-effects switch: the options' "Sound effects" toggle
// follows them, the music plays on.
TEST_F(KeyboardReach, MAndTheSpeakerButtonSwitchTheSoundEffectsNotTheMusic) {
    launch();
    toMenu();
    auto* effects = scene->find("toggleEffect")->getComponent<engine::Toggle>();
    for (int press = 0; press < 2; ++press) {
        const bool before = ClsData::G_SoundEffectFlag;
        if (press == 0)
            key("M");
        else
            click("SoundClick");
        EXPECT_EQ(ClsData::G_SoundEffectFlag, !before);
        EXPECT_EQ(effects->isOn(), ClsData::G_SoundEffectFlag);
        EXPECT_EQ(text("SprSound"), ClsData::G_SoundEffectFlag ? "Button_Common_BGM" : "Button_Common_BGM_NO");
        EXPECT_TRUE(ClsData::G_SoundBgmFlag);
        EXPECT_TRUE(state()["musicPlaying"].get<bool>());
    }
}

TEST(KeyboardDocs, TheReadmeAndTheManPageCallMTheSoundEffectsSwitch) {
    for (const char* file : {"/README.md", "/packaging/lumen.6"}) {
        std::ifstream in(std::string(LUMEN_SOURCE_DIR) + file);
        std::stringstream text;
        text << in.rdbuf();
        std::string flat = text.str();
        for (char& ch : flat)
            if (ch == '\n') ch = ' ';
        EXPECT_NE(flat.find("M switches the sound effects"), std::string::npos) << file;
        EXPECT_EQ(flat.find("M switches the music"), std::string::npos) << file;
    }
}

}  // namespace
