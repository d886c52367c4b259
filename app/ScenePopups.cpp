// Every pop-up card over a dimmed screen, the celebration effects behind the end-of-play card,
// and the developer panels.
#include <string>
#include <vector>

#include "app/CelebrationEffect.h"
#include "app/ClickMgr.h"
#include "app/DevPanel.h"
#include "app/LanguageList.h"
#include "app/ObjectMgr.h"
#include "app/PlayEndResult.h"
#include "app/PopUPMgr.h"
#include "app/SceneBuilder.h"
#include "app/SceneParts.h"
#include "app/ShowMePlayer.h"
#include "app/SkinSelectLook.h"
#include "app/SoundMgr.h"
#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "art/SpriteArt.h"

namespace app {

namespace {

using engine::Vec2;
using ui::colour::kGold;
using ui::colour::kMuted;

constexpr Vec2 kScreen{720, 1280};

struct Answer {
    const char* name;
    const char* caption;
    const char* background;
    std::function<void()> onClick;
};

// A pop-up: the dim layer that takes every press, its card, a title and a message.
engine::SceneObject& popupFrame(engine::SceneObject& parent, const char* name, Vec2 cardSize, float cardY) {
    engine::SceneObject& popup = ui::node(parent, name);
    ui::blocker(popup, "Dim", "Dim", {0, 0}, kScreen);
    ui::sprite(popup, "Card", "PopupBg", {0, cardY}, cardSize);
    popup.setActive(false);
    return popup;
}

engine::SceneObject& questionPopup(engine::SceneObject& parent, const char* name, const char* icon, const char* title,
                                   const char* message, const std::vector<Answer>& answers,
                                   const Answer* close = nullptr) {
    engine::SceneObject& popup = popupFrame(parent, name, {600, 400}, 30);
    ui::sprite(popup, "Icon", icon, {0, 172}, {84, 84});
    ui::label(popup, "Title", title, {0, 102}, {540, 54}, {40, true, kGold});
    ui::label(popup, "Message", message, {0, 28}, {520, 96}, {26, false});
    const float width = answers.size() > 1 ? 236.0f : 280.0f;
    float x = answers.size() > 1 ? -130.0f : 0.0f;
    for (const Answer& a : answers) {
        engine::Button& b = ui::textButton(popup, a.name, a.background, a.caption, {x, -92}, {width, 88}, a.onClick);
        // The keys land on the first answer, which is the one that changes nothing where there is a choice.
        b.defaultFocus = &a == &answers.front();
        x += 260;
    }
    if (close != nullptr)
        ui::iconButton(popup, close->name, "ButtonDanger", "IconClose", {258, 196}, {58, 58}, close->onClick);
    return popup;
}

// The celebration bursts from behind the end-of-play card: copies are scaled by 100 under this
// parent, which brings them back to canvas units.
void buildCelebration(SceneParts& parts, engine::SceneObject& end) {
    engine::SceneObject& effects = ui::node(end, "EffectParent");
    effects.setLocalScale(0.01f, 0.01f, 1);
    parts.popups.EffectParent = &effects;
    parts.popups.EffectTemplate = [](engine::SceneObject& effect) {
        effect.addComponent<engine::Sprite>("Celebration")->size = {300, 300};
        auto* burst = effect.addComponent<CelebrationEffect>();
        burst->startSize = {300, 300};
        burst->endSize = {980, 980};
    };
}

// This play's result and the best side by side on a darker strip, and the stars it earned
// straddling the card's top edge (the middle one raised), filled in by PlayEndResult.
void buildResultLine(engine::SceneObject& end, PopUPMgr& popups) {
    engine::SceneObject& line = ui::node(end, "ResultLine", {0, 112});
    ui::sprite(line, "ResultBg", "Panel", {0, 0}, {500, 104});
    ui::sprite(line, "Divider", "Swatch", {0, 0}, {3, 64}).tint = {1, 1, 1, 0.25f};
    auto* result = line.addComponent<PlayEndResult>();
    const Vec2 places[] = {{-96, 172}, {0, 192}, {96, 172}};
    const float sides[] = {88, 112, 88};
    for (size_t i = 0; i < result->Stars.size(); ++i)
        result->Stars[i] =
            &ui::sprite(line, "EndStar" + std::to_string(i + 1), "StarNon", places[i], {sides[i], sides[i]});
    engine::SceneObject& badge = ui::node(line, "EndEndless", {0, 188});
    ui::sprite(badge, "Back", "ButtonDanger", {0, 0}, {128, 96});
    ui::sprite(badge, "Icon", "IconEndless", {0, 0}, {84, 84});
    result->EndlessBadge = &badge;
    result->ResultCaption = &ui::label(line, "ResultCaption", "SCORE", {-125, 24}, {220, 30}, {22, true, kMuted});
    result->ResultValue = &ui::label(line, "ResultValue", "0", {-125, -14}, {230, 50}, {40, true});
    ui::label(line, "BestCaption", "BEST", {125, 24}, {220, 30}, {22, true, kMuted});
    result->BestValue = &ui::label(line, "BestValue", "0", {125, -14}, {230, 50}, {40, true, kGold});
    // Under the buttons' captions, inside the card.
    result->Standing = &ui::label(end, "SprPlayEndStanding", "", {0, -122}, {600, 36}, {24, true, ui::colour::kText});
    popups.SprPlayEndStanding = result->Standing;
}

void buildPlayEnd(SceneParts& parts, engine::SceneObject& root) {
    PopUPMgr& popups = parts.popups;
    ClickMgr& click = parts.click;
    // The buttons stand at (x, -15) in this object; the card rises above them.
    engine::SceneObject& end = ui::node(root, "SprPlayEnd", {0, -40});
    ui::blocker(end, "Dim", "Dim", {0, 40}, kScreen);
    buildCelebration(parts, end);
    // The card reaches well below the buttons. captions.
    ui::sprite(end, "Card", "PopupBg", {0, 64}, {640, 520});
    popups.SprPlayEndMessage = &ui::label(end, "SprPlayEndMessage", "", {0, 200}, {580, 60}, {42, true, kGold});
    buildResultLine(end, popups);
    auto endButton = [&](const char* name, const char* icon, const char* caption, const char* background, float x,
                         void (ClickMgr::*handler)()) {
        return &ui::iconButton(end, name, background, icon, {x, PopUPMgr::kButtonY}, {108, 108},
                               command(click, handler), caption)
                    .object();
    };
    popups.SprPlayEndRestart = endButton("SprPlayEndRestart", "IconRestart", N_("Retry"), "ButtonSecondary",
                                         PopUPMgr::kRestartX, &ClickMgr::GameRestartClick);
    popups.SprPlayEndList = endButton("SprPlayEndList", "IconList", N_("List"), "ButtonSecondary", PopUPMgr::kListX,
                                      &ClickMgr::GoToListClick);
    popups.SprPlayEndNext = endButton("GoToNextStageClick", "IconNext", N_("Next"), "ButtonPrimary", PopUPMgr::kNextX,
                                      &ClickMgr::GoToNextStageClick);
    // The keys land on Next where it is offered (the later default wins), else on Retry.
    for (engine::SceneObject* b : {popups.SprPlayEndRestart, popups.SprPlayEndNext})
        b->getComponent<engine::Button>()->defaultFocus = true;
    // Below the card, where the solver can show three stars the player has not reached.
    if (ShowMePlayer* showMe = click.ShowMe) {
        engine::Button& offer = ui::wideButton(end, "ShowMeClick", "ButtonPrimary", "IconPlay", N_("Show me"),
                                               N_("watch the solver reach three stars"), {0, -272}, {460, 100},
                                               command(click, &ClickMgr::ShowMeClick));
        showMe->Offer = &offer.object();
        offer.object().setActive(false);
    }
    // Closing the card leaves the finished board in view.
    ui::iconButton(end, "PopupDisabled", "ButtonDanger", "IconClose", {282, 300}, {56, 56},
                   command(click, &ClickMgr::PopupDisabled));
    end.setActive(false);
    popups.SprPlayEnd = &end;
}

// The sprite that shows a skin, symbol and all: the white ball tinted for skin 0, the skin's own
// set otherwise.
void skinSample(engine::SceneObject& tile, int skin, int colour, Vec2 at) {
    const std::string name =
        (skin == 0 ? std::string("White") : std::string(1, static_cast<char>('A' + skin - 1))) + std::to_string(colour);
    engine::Sprite& bead = ui::sprite(tile, "Bead" + std::to_string(colour), name, at, {54, 54});
    if (skin == 0) {
        const art::Rgba c = art::paletteColor(colour);
        bead.tint = engine::Color::rgb255(c.r, c.g, c.b, c.a);
    }
}

// Each skin under the look of its beads, skin 0 first.
constexpr const char* kSkinNames[] = {N_("Classic"), N_("Gems"),     N_("Marbles"), N_("Tiles"),
                                      N_("Rings"),   N_("Hexagons"), N_("Jelly")};

void buildSkinSelect(SceneParts& parts, engine::SceneObject& root) {
    engine::SceneObject& skins = popupFrame(root, "PanSkinSelect", {640, 520}, 0);
    ui::sprite(skins, "Icon", "IconSkin", {-200, 196}, {56, 56});
    ui::label(skins, "Title", "Bead Skins", {20, 196}, {360, 54}, {40, true, kGold});
    void (ClickMgr::*const handlers[])() = {&ClickMgr::ClickSkin00, &ClickMgr::ClickSkin01, &ClickMgr::ClickSkin02,
                                            &ClickMgr::ClickSkin03, &ClickMgr::ClickSkin04, &ClickMgr::ClickSkin05,
                                            &ClickMgr::ClickSkin06};
    const Vec2 places[] = {{-216, 66}, {-72, 66}, {72, 66}, {216, 66}, {-144, -110}, {0, -110}, {144, -110}};
    auto* look = skins.addComponent<SkinSelectLook>();
    for (int skin = 0; skin < 7; ++skin) {
        const std::string name = "ClickSkin0" + std::to_string(skin);
        engine::SceneObject& tile = ui::textButton(skins, name, "StageButton", "", places[skin], {132, 160},
                                                   command(parts.click, handlers[skin]))
                                        .object();
        look->Tiles[static_cast<size_t>(skin)] = tile.getComponent<engine::Sprite>();
        // The tile's face spans about y = +72 .. -56: the samples above, the name inside its foot.
        skinSample(tile, skin, 2, {-24, 38});
        skinSample(tile, skin, 4, {24, 38});
        skinSample(tile, skin, 5, {0, -2});
        ui::label(tile, "SkinName", kSkinNames[skin], {0, -40}, {124, 30}, {22, true});
    }
    ui::iconButton(skins, "SetSkinSelectFalse", "ButtonDanger", "IconClose", {280, 230}, {58, 58},
                   [&popups = parts.popups] { popups.SetSkinSelectFalse(); });
    parts.popups.PanSkinSelect = &skins;
}

void buildCloudPopups(SceneParts& parts, engine::SceneObject& root) {
    PopUPMgr& popups = parts.popups;
    ClickMgr& click = parts.click;
    const Answer closeSave{"SetDataSaveSelectFalse", "", "", [&popups] { popups.SetDataSaveSelectFalse(); }};
    popups.SprDataSave = &questionPopup(
        root, "SprDataSave", "IconCloudSave", N_("Save to the Cloud?"),
        N_("Your stages and endless best are merged into your account's: no best goes down."),
        {{"DataCloudSaveCancel", N_("Cancel"), "ButtonSecondary", command(click, &ClickMgr::DataCloudSaveCancel)},
         {"DataCloudSaveOK", N_("Save"), "ButtonPrimary", command(click, &ClickMgr::DataCloudSaveOK)}},
        &closeSave);
    const Answer closeLoad{"SetDataLoadSelectFalse", "", "", [&popups] { popups.SetDataLoadSelectFalse(); }};
    popups.SprDataLoad = &questionPopup(
        root, "SprDataLoad", "IconCloudLoad", N_("Load from the Cloud?"),
        N_("Your account's stages and endless best are merged into this device's. Skin and language stay as set here."),
        {{"DataCloudLoadCancel", N_("Cancel"), "ButtonSecondary", command(click, &ClickMgr::DataCloudLoadCancel)},
         {"DataCloudLoadOK", N_("Load"), "ButtonPrimary", command(click, &ClickMgr::DataCloudLoadOK)}},
        &closeLoad);
    popups.SprCloudSaveLoading = &questionPopup(root, "SprCloudSaveLoading", "IconCloudSave", N_("Saving..."),
                                                N_("Copying your progress to the cloud. Please wait."), {});
    popups.SprCloudSaveMsg =
        &questionPopup(root, "SprCloudSaveMsg", "IconCloudSave", N_("Cloud Save Failed"),
                       N_("Your progress could not be saved. Please try again later."),
                       {{"DataCloudFail", N_("OK"), "ButtonPrimary", command(click, &ClickMgr::DataCloudFail)}});
    popups.SprCloudLoadLoading = &questionPopup(root, "SprCloudLoadLoading", "IconCloudLoad", N_("Loading..."),
                                                N_("Bringing your progress back from the cloud. Please wait."), {});
    popups.SprCloudLoadMsg =
        &questionPopup(root, "SprCloudLoadMsg", "IconCloudLoad", N_("Cloud Load Failed"),
                       N_("Your progress could not be loaded. Please try again later."),
                       {{"SprCloudLoadMsgOK", N_("OK"), "ButtonPrimary", command(click, &ClickMgr::DataCloudFail)}});
    popups.SprProgressOwner = &questionPopup(
        root, "SprProgressOwner", "IconCloudLoad", N_("Progress of Another Account"),
        N_("The progress on this device was played on another account. Merge it into this one, or keep it apart?"),
        {{"ProgressOwnerKeepApart", N_("Keep Apart"), "ButtonSecondary",
          command(click, &ClickMgr::ProgressOwnerKeepApart)},
         {"ProgressOwnerMerge", N_("Merge"), "ButtonPrimary", command(click, &ClickMgr::ProgressOwnerMerge)}});
}

// This device's progress beside the account's, a row per figure, and the two replacements.
void buildCopyChooser(SceneParts& parts, engine::SceneObject& root) {
    PopUPMgr& popups = parts.popups;
    ClickMgr& click = parts.click;
    engine::SceneObject& popup = popupFrame(root, "SprCopyChooser", {660, 940}, -20);
    popups.SprCopyChooser = &popup;
    ui::sprite(popup, "Icon", "IconCloudLoad", {-250, 340}, {64, 64});
    ui::label(popup, "Title", N_("Choose a Copy"), {20, 340}, {480, 56}, {40, true, kGold});
    ui::label(popup, "Message",
              N_("Use one copy in place of the other. The copy not chosen is kept aside until the next save."),
              {0, 262}, {580, 80}, {22, false});
    const float columnX[] = {65, 200};
    ui::label(popup, "DeviceHeader", N_("This Device"), {columnX[0], 190}, {134, 40}, {22, true, kGold});
    ui::label(popup, "AccountHeader", N_("Account"), {columnX[1], 190}, {134, 40}, {22, true, kGold});
    const char* rows[PopUPMgr::kCopyRows] = {N_("S stars"),   N_("B stars"), N_("Endless best"),
                                             N_("Play time"), N_("Saved"),   N_("Device")};
    for (int row = 0; row < PopUPMgr::kCopyRows; ++row) {
        const float y = 140.0f - 56.0f * static_cast<float>(row);
        ui::sprite(popup, "CopyRowBg" + std::to_string(row), "Panel", {0, y}, {560, 50}).tint = {1, 1, 1,
                                                                                                 row % 2 ? 0.4f : 0.7f};
        ui::label(popup, "CopyRow" + std::to_string(row), rows[row], {-150, y}, {240, 40},
                  {22, true, kMuted, engine::TextAlign::Left});
        for (int side = 0; side < 2; ++side)
            popups.CopyFigures[static_cast<std::size_t>(side)][static_cast<std::size_t>(row)] =
                &ui::label(popup, std::string(side == 0 ? "CopyDevice" : "CopyAccount") + std::to_string(row), "",
                           {columnX[side], y}, {140, 40}, {row >= 4 ? 17.0f : 24.0f, row < 4});
    }
    engine::Button& device =
        ui::textButton(popup, "CopyUseDevice", "ButtonPrimary", N_("Use This Device's"), {-140, -240}, {260, 84},
                       command(click, &ClickMgr::CopyChooserUseDevice), 22);
    ui::textButton(popup, "CopyUseAccount", "ButtonPrimary", N_("Use the Account's"), {140, -240}, {260, 84},
                   command(click, &ClickMgr::CopyChooserUseAccount), 22);
    ui::textButton(popup, "CopyChooserClose", "ButtonSecondary", N_("Keep Both"), {0, -334}, {260, 72},
                   command(click, &ClickMgr::CopyChooserClose), 22);
    // The keys land on the answer that changes nothing.
    device.defaultFocus = false;
    popup.find("CopyChooserClose")->getComponent<engine::Button>()->defaultFocus = true;
}

void buildAppPopups(SceneParts& parts, engine::SceneObject& root) {
    PopUPMgr& popups = parts.popups;
    ClickMgr& click = parts.click;
    popups.SprVersionUP1 = &questionPopup(
        root, "SprVersionUP1", "IconNext", N_("Update Required"),
        N_("A new version of Lumen is out. Please update to go on playing."),
        {{"AppVersionUp01OK", N_("Update"), "ButtonPrimary", command(click, &ClickMgr::AppVersionUp01OK)}});
    popups.SprVersionUP2 = &questionPopup(
        root, "SprVersionUP2", "IconNext", N_("Update Available"), N_("A new version of Lumen is out. Update now?"),
        {{"AppVersionUp02Cancel", N_("Later"), "ButtonSecondary", command(click, &ClickMgr::AppVersionUp02Cancel)},
         {"AppVersionUp02OK", N_("Update"), "ButtonPrimary", command(click, &ClickMgr::AppVersionUp02OK)}});
    popups.SprGameQuit =
        &questionPopup(root, "SprGameQuit", "IconHome", N_("Quit Lumen?"), N_("Your progress is saved on this device."),
                       {{"GameQuitCancel", N_("Cancel"), "ButtonSecondary", command(click, &ClickMgr::GameQuitCancel)},
                        {"GameQuitOK", N_("Quit"), "ButtonDanger", command(click, &ClickMgr::GameQuitOK)}});
    engine::SceneObject& notice =
        questionPopup(root, "SprDataNotice", "IconClose", "", "",
                      {{"SprDataNoticeOK", N_("OK"), "ButtonPrimary", [&popups] { popups.SetDataNoticeFalse(); }}});
    popups.SprDataNotice = &notice;
    popups.SprDataNoticeTitle = notice.find("Title")->getComponent<engine::Label>();
    popups.SprDataNoticeMessage = notice.find("Message")->getComponent<engine::Label>();
    popups.SprPlayEsc =
        &questionPopup(root, "SprPlayEsc", "IconPause", N_("Paused"), N_("The game waits for you."),
                       {{"SprPlayEscClose", N_("Resume"), "ButtonPrimary", command(click, &ClickMgr::PopupDisabled)}});
}

// The language choice's list: a card of one button per language, over a dim layer that closes it.
void buildLanguageList(SceneParts& parts, engine::SceneObject& root) {
    engine::SceneObject& holder = ui::node(root, "LanguageList");
    auto* list = holder.addComponent<LanguageList>();
    engine::Dropdown* choice = parts.sound.dropLang;
    list->Choice = choice;
    engine::SceneObject& window = ui::node(holder, "PanLangSelect");
    window.setActive(false);
    list->Window = &window;
    const int count = choice != nullptr ? static_cast<int>(choice->options.size()) : 0;
    constexpr float kStep = 100;
    const float cardHeight = 150 + kStep * static_cast<float>(count);
    ui::blocker(window, "LangSelectDim", "Dim", {0, 0}, kScreen).object().addComponent<LanguageListDim>()->List = list;
    ui::sprite(window, "Card", "PopupBg", {0, 0}, {480, cardHeight});
    ui::sprite(window, "Icon", "IconMenu", {-170, cardHeight / 2 - 56}, {44, 44});
    ui::label(window, "Title", "Language", {20, cardHeight / 2 - 56}, {300, 50}, {36, true, kGold});
    float y = cardHeight / 2 - 140;
    for (int i = 0; i < count; ++i, y -= kStep) {
        engine::Button& entry = ui::textButton(window, "LangOption" + std::to_string(i), "ButtonSecondary", "", {0, y},
                                               {380, 84}, [list, i] { list->Choose(i); });
        // Each language under its own name, the same in every language.
        auto* caption = entry.object().getComponent<engine::Label>();
        caption->text = choice->options[static_cast<size_t>(i)];
        caption->translated = false;
        list->Entries.push_back(entry.object().getComponent<engine::Sprite>());
    }
}

}  // namespace

void buildPopups(SceneParts& parts, engine::SceneObject& canvas) {
    engine::SceneObject& root = ui::node(canvas, "Popups");
    buildPlayEnd(parts, root);
    buildSkinSelect(parts, root);
    buildCloudPopups(parts, root);
    buildCopyChooser(parts, root);
    buildAppPopups(parts, root);
    buildLanguageList(parts, root);
}

void buildDeveloperPanels(SceneParts& parts, engine::SceneObject& canvas) {
    ClickMgr& click = parts.click;
    engine::SceneObject& tools = ui::node(canvas, "DevTools");
    engine::SceneObject& panel = ui::node(tools, "PanDev", {0, kDevRowY});
    ui::sprite(panel, "PanDevBg", "Panel", {0, 0}, {716, 40});
    struct Tool {
        const char* name;
        const char* caption;
        void (ClickMgr::*handler)();
    };
    const Tool list[] = {{"AutoGameStart", N_("Auto Play"), &ClickMgr::AutoGameStart},
                         {"AutoGameStop", N_("Stop"), &ClickMgr::AutoGameStop},
                         {"GameRandomStartClick", N_("Random"), &ClickMgr::GameRandomStartClick},
                         {"GameTest", N_("Dump"), &ClickMgr::GameTest}};
    float x = -264;
    for (const Tool& t : list) {
        ui::textButton(panel, t.name, "ButtonDanger", t.caption, {x, 0}, {168, 36}, command(click, t.handler), 22);
        x += 176;
    }
    panel.setActive(false);
    tools.addComponent<DevPanel>()->Panel = &panel;
}

void buildTestBanner(SceneParts& parts, engine::SceneObject& canvas) {
    // A thin strip between the header and the star summary.
    engine::SceneObject& banner = ui::node(canvas, "PanTest", {0, 434});
    ui::sprite(banner, "PanTestBg", "ButtonDanger", {0, 0}, {340, 26});
    parts.objects.Lbltest = &ui::label(banner, "Lbltest", "", {0, 0}, {330, 24}, {18, true});
    banner.setActive(false);
    parts.objects.PanTest = &banner;
}

}  // namespace app
