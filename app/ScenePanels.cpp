// The three screens that slide in and out of the main panel: the menu with the modes and the
// options, the stage list with its page buttons, and the play screen with the board.
#include <iterator>
#include <string>

#include "app/ClickMgr.h"
#include "app/GameInfo.h"
#include "app/LanguageMgr.h"
#include "app/ObjectMgr.h"
#include "app/PlayInfoLayout.h"
#include "app/SceneBuilder.h"
#include "app/SceneParts.h"
#include "app/ShowMePlayer.h"
#include "app/SoundMgr.h"
#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/BeadTemplate.h"
#include "game/BoardHint.h"
#include "stages/BeadListMgr.h"
#include "stages/GameInfo2.h"

namespace app {

namespace {

using engine::Vec2;
using ui::colour::kGold;
using ui::colour::kMuted;
using ui::colour::kText;

// Panels are placed kPanelDrop low: this turns a canvas y into their own y.
float at(float canvasY) { return canvasY + kPanelDrop; }

engine::SceneObject& slidingPanel(engine::SceneObject& main, const char* name) {
    engine::SceneObject& panel = ui::node(main, name);
    panel.setLocalPosition(ObjectMgr::kOutOfView);
    return panel;
}

void buildModeButtons(SceneParts& parts, engine::SceneObject& menu) {
    // Four modes, 100 high and 104 apart, between the title and the options card.
    ui::wideButton(menu, "GamePlay1Click", "ButtonPrimary", "StarOK", N_("Score Stages"),
                   N_("4,800 stages: reach the target score"), {0, at(172)}, {600, 100},
                   command(parts.click, &ClickMgr::GamePlay1Click))
        .defaultFocus = true;
    ui::wideButton(menu, "GamePlay2Click", "ButtonSecondary", "SprScoreImg2", N_("Bubble Stages"),
                   N_("2,000 stages: clear enough beads"), {0, at(68)}, {600, 100},
                   command(parts.click, &ClickMgr::GamePlay2Click));
    ui::wideButton(menu, "GamePlay3Click", "ButtonDanger", "IconEndless", N_("Endless"),
                   N_("the board refills: beat your best"), {0, at(-36)}, {600, 100},
                   command(parts.click, &ClickMgr::GamePlay3Click));
    ui::wideButton(menu, "GameDailyClick", "ButtonSecondary", "IconLeaderboard", N_("Daily"),
                   N_("one board a day, the same for everyone"), {0, at(-140)}, {600, 100},
                   command(parts.click, &ClickMgr::GameDailyClick));
}

void buildOptions(SceneParts& parts, engine::SceneObject& menu) {
    constexpr float kWidth = 600;
    engine::SceneObject& card = ui::node(menu, "Options", {0, at(-400)});
    ui::sprite(card, "OptionsBg", "Panel", {0, 0}, {kWidth + 20, 390});
    ui::sprite(card, "OptionsIcon", "IconSettings", {-kWidth / 2 + 30, 158}, {40, 40});
    ui::label(card, "OptionsTitle", "Options", {-kWidth / 2 + 60 + 150, 158}, {300, 44},
              {32, true, kGold, engine::TextAlign::Left});
    SoundMgr& sound = parts.sound;
    sound.toggleBGM = &ui::toggleRow(card, "toggleBGM", "IconMusic", "Music", 98, kWidth);
    sound.toggleEffect = &ui::toggleRow(card, "toggleEffect", "IconSound", "Sound effects", 38, kWidth);
    sound.toggleNoAD = &ui::toggleRow(card, "toggleNoAD", "IconClose", "No adverts", -22, kWidth);
    sound.toggleTest = &ui::toggleRow(card, "toggleTest", "IconSettings", "Test mode", -82, kWidth);
    engine::SceneObject& langRow = ui::node(card, "dropLangRow", {0, -146});
    ui::sprite(langRow, "Icon", "IconMenu", {-kWidth / 2 + 30, 0}, {40, 40});
    ui::label(langRow, "Caption", "Language", {-kWidth / 2 + 60 + 120, 0}, {240, 40},
              {28, false, kText, engine::TextAlign::Left});
    auto* lang = ui::node(langRow, "dropLang", {kWidth / 2 - 120, 0}).addComponent<engine::Dropdown>();
    lang->size = {220, 52};
    // Each language under its own name (in English when no face draws it); index 0 stands for
    // every language without texts of its own.
    for (int index = 0; index < 4; ++index) lang->options.push_back(languageChoiceName(index));
    sound.dropLang = lang;
}

}  // namespace

void buildMenuPanel(SceneParts& parts, engine::SceneObject& main) {
    engine::SceneObject& menu = slidingPanel(main, "PanMenu");
    parts.objects.PanMenu = &menu;
    ui::sprite(menu, "MenuLogo", "Logo", {-200, at(318)}, {128, 128});
    ui::label(menu, "MenuTitle", "Choose a Game", {60, at(336)}, {400, 56}, {44, true, kText, engine::TextAlign::Left});
    ui::label(menu, "MenuHint", "Stars open the next stage", {60, at(290)}, {400, 34},
              {24, false, kMuted, engine::TextAlign::Left});
    buildModeButtons(parts, menu);
    buildOptions(parts, menu);
}

namespace {

void buildListHeader(SceneParts& parts, engine::SceneObject& list) {
    engine::SceneObject& bar = ui::node(list, "ListHeader", {0, at(334)});
    ui::sprite(bar, "ListHeaderBg", "Panel", {0, 0}, {700, 66});
    ui::iconButton(bar, "ListMenuClick", "ButtonSecondary", "IconHome", {-312, 0}, {58, 58},
                   command(parts.click, &ClickMgr::GameMenuClick));
    ui::sprite(bar, "ListStar", "StarOK", {-236, 0}, {40, 40});
    parts.texts.LblTotscore =
        &ui::label(bar, "LblTotscore", "", {-90, 0}, {260, 44}, {30, true, kGold, engine::TextAlign::Left});
    ui::label(bar, "PageCaption", "PAGE", {150, 0}, {100, 30}, {22, true, kMuted, engine::TextAlign::Right});
    parts.texts.LblPageInfo =
        &ui::label(bar, "LblPageInfo", "", {276, 0}, {130, 44}, {30, true, kText, engine::TextAlign::Left});
}

void buildPageButtons(SceneParts& parts, engine::SceneObject& list) {
    engine::SceneObject& row = ui::node(list, "PageButtons", {0, at(-566)});
    struct Page {
        const char* name;
        const char* icon;
        void (ClickMgr::*handler)();
    };
    const Page pages[] = {
        {"GoToListFirstClick", "IconFirst", &ClickMgr::GoToListFirstClick},
        {"GoToListLeftClick10", "IconPrev10", &ClickMgr::GoToListLeftClick10},
        {"GoToListLeftClick", "IconPrev", &ClickMgr::GoToListLeftClick},
        {"GoToListLockPageClick", "StarOK", &ClickMgr::GoToListLockPageClick},
        {"GoToListRightClick", "IconNextPage", &ClickMgr::GoToListRightClick},
        {"GoToListRightClick10", "IconNext10", &ClickMgr::GoToListRightClick10},
        {"GoToListEndClick", "IconLast", &ClickMgr::GoToListEndClick},
    };
    float x = -300;
    for (const Page& p : pages) {
        const bool centre = p.handler == &ClickMgr::GoToListLockPageClick;
        ui::iconButton(row, p.name, centre ? "ButtonPrimary" : "ButtonSecondary", p.icon, {x, 0}, {92, 66},
                       command(parts.click, p.handler));
        x += 100;
    }
}

}  // namespace

void buildListPanel(SceneParts& parts, engine::SceneObject& main) {
    engine::SceneObject& list = slidingPanel(main, "PanList");
    parts.objects.PanList = &list;
    buildListHeader(parts, list);
    // The grid's first row sits at the manager's y_base; its columns are centred on x 0.
    engine::SceneObject& grid = ui::node(list, "StageGrid", {0, at(220) - 450});
    auto* stages = grid.addComponent<BeadListMgr>();
    stages->cols = 4;
    stages->rows = 5;
    stages->x_width = 160;
    stages->y_height = 165;
    stages->x_base = -240;
    stages->y_base = 450;
    buildPageButtons(parts, list);
}

namespace {

constexpr float kBoardScale = 0.88f;
constexpr float kBoardCentreY = -95;

engine::Label& caption(engine::SceneObject& parent, const char* name, const char* text, Vec2 at) {
    return ui::label(parent, name, text, at, {180, 24}, {18, true, kMuted});
}

// The card fills the band between the star summary row and the board; PlayInfoLayout moves it
// up into the row's place when the row is hidden.
constexpr float kInfoCardY = 311, kInfoCardEndlessY = 346;

// Bottom row: the three targets, each with the stars it gives, lit once the stage's best reached
// it, then the colours of the stage. SprSSSn lights target n: n gold stars over the dim ones.
// The kind ("Score" or "Bubble") and the next target stay in their labels, out of view: the row
// shows both, and a second "Score" beside the running score's read as the same number.
void buildTargets(GameInfo2& texts, engine::SceneObject& card) {
    engine::SceneObject& target = ui::node(card, "SprStageSave", {0, -36});
    texts.SprStageSave = &target;
    ui::label(target, "TargetsCaption", N_("TARGETS"), {-292, 0}, {100, 24}, {18, true, kMuted});
    engine::SceneObject& hidden = ui::node(target, "TargetTexts");
    hidden.setActive(false);
    texts.LblSaveKind = &ui::label(hidden, "LblSaveKind", "", {0, 0}, {110, 32}, {22, true, kMuted});
    texts.LblSaveValue = &ui::label(hidden, "LblSaveValue", "", {0, 0}, {130, 36}, {28, true});
    engine::Sprite** lit[] = {&texts.SprSSS1, &texts.SprSSS2, &texts.SprSSS3};
    constexpr float kStar = 20, kStarStep = 15;
    float x = -228;
    for (int n = 1; n <= 3; ++n) {
        engine::SceneObject& chip = ui::node(target, "Target" + std::to_string(n), {x, 0});
        for (int s = 0; s < n; ++s)
            ui::sprite(chip, "Dim" + std::to_string(s), "StarNon", {kStarStep * s, 0}, {kStar, kStar});
        engine::Sprite& gold = ui::sprite(chip, "SprSSS" + std::to_string(n), "StarOK", {0, 0}, {kStar, kStar});
        for (int s = 1; s < n; ++s)
            ui::sprite(gold.object(), "Star" + std::to_string(s), "StarOK", {kStarStep * s, 0}, {kStar, kStar});
        *lit[n - 1] = &gold;
        const float valueX = kStarStep * (n - 1) + kStar / 2 + 4;
        texts.LblTargets[static_cast<size_t>(n - 1)] =
            &ui::label(chip, "LblTarget" + std::to_string(n), "", {valueX + 36, 0}, {72, 30},
                       {22, true, kText, engine::TextAlign::Left});
        x += valueX + 86;
    }
}

void buildInfoCard(SceneParts& parts, engine::SceneObject& play) {
    GameInfo2& texts = parts.texts;
    engine::SceneObject& card = ui::node(play, "PlayInfo", {0, at(kInfoCardY)});
    auto* layout = card.addComponent<PlayInfoLayout>();
    layout->stagesY = at(kInfoCardY);
    layout->endlessY = at(kInfoCardEndlessY);
    layout->Background = &ui::sprite(card, "PlayInfoBg", "Panel", {0, 0}, {704, 118});
    // Top row: stage, running score and best.
    engine::SceneObject& top = ui::node(card, "TopRow");
    layout->TopRow = &top;
    layout->StageCaption = &caption(top, "StageCaption", "STAGE", {-246, 40});
    texts.LblStageInfo = &ui::label(top, "LblStageInfo", "", {-246, 10}, {190, 44}, {34, true});
    caption(top, "ScoreCaption", "SCORE", {-40, 40});
    parts.info.LblScore = &ui::label(top, "LblScore", "", {-40, 8}, {230, 52}, {44, true, kGold});
    caption(top, "BestCaption", "BEST", {200, 40});
    texts.SprScoreImg = &ui::sprite(top, "SprScoreImg", "SprScoreImg1", {128, 10}, {36, 36});
    texts.LblHScore =
        &ui::label(top, "LblHScore", "", {248, 10}, {180, 44}, {32, true, kText, engine::TextAlign::Left});
    texts.LblHBeadClear = &ui::label(top, "LblHBeadClear", "", {232, -18}, {180, 24}, {18, false, kMuted});
    parts.info.LblHScore = texts.LblHScore;
    parts.info.LblBeadClear = texts.LblHBeadClear;
    buildTargets(texts, card);
    engine::Sprite** swatches[] = {&texts.SprC00, &texts.SprC01, &texts.SprC02, &texts.SprC03,
                                   &texts.SprC04, &texts.SprC05, &texts.SprC06, &texts.SprC07};
    float x = 150;
    for (int i = 0; i < 8; ++i, x += 27)
        *swatches[i] = &ui::sprite(card, "SprC0" + std::to_string(i), "Swatch", {x, -36}, {22, 22});
}

void buildBoard(SceneParts& parts, engine::SceneObject& play) {
    ui::sprite(play, "BoardBg", "BoardBg", {0, at(kBoardCentreY)}, {694, 694});
    BeadMgr& board = game::beadtemplate::addBoard(play, "Board");
    // The pieces stand at (x_base + x_width * col, y_base + y_height * row): centre the grid.
    const float centreX = board.x_base + board.x_width * (board.cols - 1) / 2.0f;
    const float centreY = board.y_base + board.y_height * (board.rows - 1) / 2.0f;
    board.object().setLocalScale(kBoardScale, kBoardScale, 1);
    board.object().setLocalPosition(-centreX * kBoardScale, at(kBoardCentreY) - centreY * kBoardScale);
    // The hint's marks lie over the pieces, in the board's own units.
    engine::SceneObject& hint = ui::node(play, "BoardHint");
    hint.setLocalScale(kBoardScale, kBoardScale, 1);
    hint.setLocalPosition(board.object().localPosition());
    parts.click.Hint = hint.addComponent<BoardHint>();
}

// While the solver shows its line: what is going on, and the way out, over the clear message.
void buildShowMeBar(SceneParts& parts, engine::SceneObject& play) {
    engine::SceneObject& holder = ui::node(play, "ShowMe");
    auto* player = holder.addComponent<ShowMePlayer>();
    player->Hint = parts.click.Hint;
    parts.click.ShowMe = player;
    engine::SceneObject& bar = ui::node(holder, "ShowMeBar", {0, at(kBoardCentreY - 364)});
    ui::sprite(bar, "Back", "Panel", {0, 0}, {700, 64});
    ui::sprite(bar, "Icon", "IconPlay", {-318, 0}, {36, 36});
    player->Caption =
        &ui::label(bar, "ShowMeCaption", "", {-105, 0}, {380, 40}, {24, true, kGold, engine::TextAlign::Left});
    engine::Button& stop = ui::iconButton(bar, "ShowMeStopClick", "ButtonDanger", "IconClose", {300, 0}, {84, 56},
                                          command(parts.click, &ClickMgr::ShowMeStopClick));
    if (engine::SceneObject* icon = stop.object().find("Icon")) player->StopIcon = icon->getComponent<engine::Sprite>();
    player->StopCaption =
        &ui::label(stop.object(), "StopCaption", "", {-140, 0}, {180, 36}, {24, true, kText, engine::TextAlign::Right});
    player->ClearMessage = parts.texts.LblClearMsg;
    player->Bar = &bar;
    bar.setActive(false);
}

void buildPlayBar(SceneParts& parts, engine::SceneObject& play) {
    engine::SceneObject& bar = ui::node(play, "PlayBar", {0, at(-528)});
    struct Control {
        const char* name;
        const char* icon;
        const char* caption;
        void (ClickMgr::*handler)();
    };
    const Control controls[] = {
        {"GameMenuClick", "IconHome", N_("Menu"), &ClickMgr::GameMenuClick},
        {"GoToListClick", "IconList", N_("List"), &ClickMgr::GoToListClick},
        {"GameUndoStartClick", "IconUndo", N_("Undo"), &ClickMgr::GameUndoStartClick},
        {"GameRedoClick", "IconRedo", N_("Redo"), &ClickMgr::GameRedoClick},
        {"GameHintClick", "IconHint", N_("Hint"), &ClickMgr::GameHintClick},
        {"GameRestartClick", "IconRestart", N_("Restart"), &ClickMgr::GameRestartClick},
        {"ShowSkinSelect", "IconSkin", N_("Skins"), &ClickMgr::ShowSkinSelect},
    };
    // The buttons share the screen's width evenly.
    constexpr int count = static_cast<int>(std::size(controls));
    constexpr float step = 700.0f / count, width = step - 24;
    float x = -step * (count - 1) / 2;
    for (const Control& c : controls) {
        ui::iconButton(bar, c.name, "ButtonSecondary", c.icon, {x, 0}, {width, 76}, command(parts.click, c.handler),
                       c.caption);
        x += step;
    }
}

}  // namespace

void buildPlayPanel(SceneParts& parts, engine::SceneObject& main) {
    engine::SceneObject& play = slidingPanel(main, "PanPlay");
    parts.objects.PanPlay = &play;
    buildInfoCard(parts, play);
    buildBoard(parts, play);
    parts.texts.LblClearMsg =
        &ui::label(play, "LblClearMsg", "", {0, at(kBoardCentreY - 364)}, {680, 32}, {24, false, kMuted});
    buildShowMeBar(parts, play);
    buildPlayBar(parts, play);
}

}  // namespace app
