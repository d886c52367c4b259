// The account screen with the local account: it says that accounts need a server and offers
// nothing that would do nothing; the text fields take whole characters up to their limit.
#include <gtest/gtest.h>

#include <sstream>

#include "GameSceneFixture.h"
#include "app/AccountPanel.h"
#include "engine/ScriptRunner.h"
#include "engine/Widgets.h"

namespace {

class LocalAccountScreen : public apptest::GameSceneFixture {};

TEST_F(LocalAccountScreen, SaysAccountsNeedAServerWithOnlyItsCloseAndTheBackKeyClosesIt) {
    launch();
    toMenu();
    click("MenuLeftHide");
    run(1.5);
    click("BtnAccount");
    AccountPanel& panel = *AccountPanel::instance;
    ASSERT_TRUE(panel.isShowing());
    EXPECT_TRUE(panel.LocalNotice->activeInHierarchy());
    EXPECT_FALSE(panel.ServerPart->activeInHierarchy());
    std::string error;
    EXPECT_FALSE(scene->clickObject("AccountSignIn", &error)) << "no account control is offered";
    std::ostringstream out;
    engine::ScriptRunner runner(*scene, apptest::kFrame, out);
    EXPECT_NE(runner.runLine("type ann"), "") << "no field takes typing";
    back();
    EXPECT_FALSE(panel.isShowing());
    EXPECT_EQ(level(), menulevel::kMenu) << "the back key closed the screen, not the menu";
}

TEST(TextField, TakesWholeCharactersUpToItsLimitErasesOneAndHidesASecret) {
    engine::Scene scene{engine::PlatformInfo{}};
    engine::SceneObject& box = scene.canvas().createChild("Field");
    auto* field = box.addComponent<engine::TextField>();
    auto* view = box.createChild("Text").addComponent<engine::Label>();
    field->view = view;
    field->maxBytes = 5;
    EXPECT_FALSE(scene.focus().typeIntoField("x")) << "nothing has the focus yet";
    field->focus();
    struct Case {
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {"ab", "ab"}, {"\x01\n", "ab"}, {"\xED\x95\x9C\xEA\xB8\x80", "ab\xED\x95\x9C"}, {"c", "ab\xED\x95\x9C"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(scene.focus().typeIntoField(c.typed));
        EXPECT_EQ(field->text(), c.text) << "after " << c.typed;
    }
    EXPECT_TRUE(scene.focus().eraseInField());
    EXPECT_EQ(field->text(), "ab") << "one whole character goes";
    field->secret = true;
    field->update();
    EXPECT_EQ(view->shownText(), "**|");
    EXPECT_FALSE(view->translated);
    box.setActive(false);
    EXPECT_FALSE(scene.focus().typeIntoField("z")) << "an inactive field takes no typing";
}

// The typing focus is the scene's: a field focused in one scene takes nothing typed into another,
// and a field that goes away leaves its scene with none.
TEST(TextField, EachSceneHasItsOwnTypingField) {
    engine::Scene first{engine::PlatformInfo{}};
    engine::Scene second{engine::PlatformInfo{}};
    auto* mine = first.canvas().createChild("Field").addComponent<engine::TextField>();
    engine::SceneObject& box = second.canvas().createChild("Field");
    auto* theirs = box.addComponent<engine::TextField>();
    mine->focus();
    EXPECT_FALSE(second.focus().typeIntoField("x")) << "the other scene's field has the focus";
    theirs->focus();
    EXPECT_TRUE(mine->focused());
    EXPECT_TRUE(first.focus().typeIntoField("a"));
    EXPECT_TRUE(second.focus().typeIntoField("b"));
    EXPECT_EQ(mine->text(), "a");
    EXPECT_EQ(theirs->text(), "b");
    box.destroy();
    second.step(1.0 / 60);
    EXPECT_EQ(second.focus().typingField(), nullptr);
    EXPECT_EQ(first.focus().typingField(), mine);
}

}  // namespace
