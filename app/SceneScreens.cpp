// The logo, the start screen and the frame of the main panel: background, header bar with the
// side menu, title, leaderboard and sound buttons, and the star summary row.
#include "app/ClickMgr.h"
#include "app/HeaderAccount.h"
#include "app/MenuHide.h"
#include "app/ObjectMgr.h"
#include "app/SceneBuilder.h"
#include "app/SceneParts.h"
#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "stages/GameInfo2.h"

namespace app {

void buildMenuPanel(SceneParts& parts, engine::SceneObject& main);
void buildListPanel(SceneParts& parts, engine::SceneObject& main);
void buildPlayPanel(SceneParts& parts, engine::SceneObject& main);

namespace {

using engine::Vec2;
using ui::colour::kGold;
using ui::colour::kMuted;

constexpr Vec2 kScreen{720, 1280};
constexpr engine::Color kOffline{1.0f, 0.45f, 0.35f, 1};

void buildTitle(engine::SceneObject& parent, float y, float logoSide, float titleSize) {
    ui::sprite(parent, "LogoEmblem", "Logo", {0, y + logoSide * 0.55f}, {logoSide, logoSide});
    ui::label(parent, "Title", "LUMEN", {0, y - logoSide * 0.12f}, {640, titleSize * 1.4f}, {titleSize, true, kGold});
    ui::label(parent, "Tagline", "a bead-clearing puzzle", {0, y - logoSide * 0.12f - titleSize * 0.95f}, {640, 40},
              {28, false, kMuted});
}

void buildSideMenu(SceneParts& parts, engine::SceneObject& header) {
    // Buttons rest at y 15 in this row; they wait hidden behind the left edge until the tab opens them.
    engine::SceneObject& row = ui::node(header, "SideMenu", {0, kHeaderY - MenuHide::kRestY});
    auto slideButton = [&](const char* name, const char* icon, void (ClickMgr::*handler)()) {
        engine::SceneObject& b =
            ui::iconButton(row, name, "ButtonSecondary", icon, {MenuHide::kHiddenX, MenuHide::kRestY}, {62, 62},
                           command(parts.click, handler))
                .object();
        b.setActive(false);
        return &b;
    };
    engine::SceneObject* load = slideButton("ShowDataLoad", "IconCloudLoad", &ClickMgr::ShowDataLoad);
    engine::SceneObject* save = slideButton("ShowDataSave", "IconCloudSave", &ClickMgr::ShowDataSave);
    engine::SceneObject* skin = slideButton("BtnSkinSelect", "IconSkin", &ClickMgr::ShowSkinSelect);
    engine::SceneObject* account = slideButton("BtnAccount", "IconAccount", &ClickMgr::ShowAccount);
    engine::SceneObject* statistics = slideButton("BtnStatistics", "IconStats", &ClickMgr::ShowStatistics);

    // The tab comes last so that it covers the buttons while they slide out from behind it.
    engine::SceneObject& tab = ui::node(row, "MenuLeftHide", {-338, MenuHide::kRestY});
    engine::Sprite* image = tab.addComponent<engine::Sprite>("rightexit");
    image->size = {44, 88};
    auto* button = tab.addComponent<engine::Button>();
    button->size = {44, 88};
    button->onClick = command(parts.click, &ClickMgr::MenuLeftHide);
    auto* slide = tab.addComponent<MenuHide>();
    slide->BtnDataLoad = load;
    slide->BtnDataSave = save;
    slide->BtnSkinSelect = skin;
    slide->BtnAccount = account;
    slide->BtnStatistics = statistics;
}

void buildHeader(SceneParts& parts, engine::SceneObject& main) {
    engine::SceneObject& header = ui::node(main, "Header");
    ui::sprite(header, "HeaderBg", "Panel", {0, kHeaderY}, {716, 96});
    // The title and the name keep to the band between the side menu, opened, and the leaderboard button.
    ui::label(header, "HeaderTitle", "LUMEN", {105, kHeaderY + 12}, {180, 52}, {42, true, kGold});
    auto* account = header.addComponent<HeaderAccount>();
    account->LblName = parts.texts.LblUserID =
        &ui::label(header, "LblUserID", "", {HeaderAccount::kCentreX, kHeaderY - 26}, {114, 26}, {20, false, kMuted});
    account->LblOffline = &ui::label(header, "LblOffline", N_("Offline"), {HeaderAccount::kCentreX, kHeaderY - 26},
                                     {114, 26}, {20, true, kOffline});
    account->LblOffline->object().setActive(false);
    ui::iconButton(header, "LoadLeaderBoard", "ButtonSecondary", "IconLeaderboard", {232, kHeaderY}, {70, 70},
                   command(parts.click, &ClickMgr::LoadLeaderBoard));
    engine::SceneObject& sound = ui::node(header, "SoundClick", {312, kHeaderY});
    parts.objects.SprSound = sound.addComponent<engine::Sprite>("Button_Common_BGM");
    parts.objects.SprSound->size = {74, 74};
    auto* soundButton = sound.addComponent<engine::Button>();
    soundButton->size = {74, 74};
    soundButton->onClick = command(parts.click, &ClickMgr::SoundClick);
    buildSideMenu(parts, header);
}

engine::Label& starBadge(engine::SceneObject& row, const char* name, const char* tag, const char* icon, float x) {
    engine::SceneObject& badge = ui::node(row, std::string(name) + "Badge", {x, 0});
    ui::sprite(badge, "Back", "Panel", {0, 0}, {226, 54});
    ui::label(badge, "Tag", tag, {-92, 0}, {30, 40}, {26, true, kGold});
    ui::sprite(badge, "Icon", icon, {-60, 0}, {34, 34});
    return ui::label(badge, name, "0", {40, 0}, {150, 40}, {24, true, ui::colour::kText, engine::TextAlign::Left});
}

void buildStarSummary(SceneParts& parts, engine::SceneObject& main) {
    engine::SceneObject& row = ui::node(main, "PanStarScore", {0, kStarRowY});
    parts.objects.PanStarScore = &row;
    parts.texts.SprMode1LblScore = &starBadge(row, "SprMode1LblScore", "S", "StarOK", -236);
    parts.texts.SprMode2LblScore = &starBadge(row, "SprMode2LblScore", "B", "StarOK", 0);
    parts.texts.SprMode3LblScore = &starBadge(row, "SprMode3LblScore", "", "IconEndless", 236);
}

}  // namespace

void buildLogoPanel(SceneParts& parts, engine::SceneObject& canvas) {
    engine::SceneObject& logo = ui::node(canvas, "PanLogo");
    parts.objects.PanLogo = &logo;
    // The logo takes every press, so nothing behind it starts before it has gone.
    ui::blocker(logo, "LogoBackground", "Background", {0, 0}, kScreen);
    buildTitle(logo, 60, 260, 96);
    ui::label(logo, "LogoFooter", "Loading...", {0, -520}, {600, 40}, {26, false, kMuted});
}

void buildStartPanel(SceneParts& parts, engine::SceneObject& canvas) {
    engine::SceneObject& start = ui::node(canvas, "PanStart");
    parts.objects.PanStart = &start;
    ui::sprite(start, "StartBackground", "Background", {0, 0}, kScreen);
    buildTitle(start, 120, 300, 110);
    // The whole screen is the start button.
    engine::SceneObject& button = ui::node(start, "GameStartClick");
    auto* startButton = button.addComponent<engine::Button>();
    startButton->size = kScreen;
    startButton->onClick = command(parts.click, &ClickMgr::GameStartClick);
    engine::SceneObject& text = ui::node(start, "PanStartText", {0, -330});
    parts.objects.PanStartText = &text;
    ui::sprite(text, "StartTextGlow", "Glow", {0, 0}, {560, 120}).tint = {1, 0.9f, 0.5f, 0.35f};
    ui::label(text, "StartText", "Touch to Start", {0, 0}, {600, 70}, {48, true});
    text.setActive(false);
    ui::label(start, "StartFooter", "Clear groups of two or more beads of one colour", {0, -560}, {620, 40},
              {24, false, kMuted});
}

void buildMainPanel(SceneParts& parts, engine::SceneObject& canvas) {
    engine::SceneObject& main = ui::node(canvas, "PanMain");
    parts.objects.PanMain = &main;
    ui::sprite(main, "MainBackground", "Background", {0, 0}, kScreen);
    buildMenuPanel(parts, main);
    buildListPanel(parts, main);
    buildPlayPanel(parts, main);
    buildHeader(parts, main);
    buildStarSummary(parts, main);
}

}  // namespace app
