// The message catalogues: the .mo reader on real and damaged files, the number templates, every
// text of the catalogue translated in each language, and every shown text fitting its box.
#include <gtest/gtest.h>
#include <SDL.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "GameSceneFixture.h"
#include "app/LanguageMgr.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "engine/sdl/TextTextures.h"

namespace {

const std::string kSource = LUMEN_SOURCE_DIR;
const std::string kLocale = std::string(LUMEN_BINARY_DIR) + "/locale";
const std::vector<std::string> kLanguages = {"ko", "ja", "zh_CN"};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The msgids of a .po or .pot file (the header left out), with their escapes undone; with
// `stagesOnly`, only those placed in the shipped stage files (their clear messages).
std::vector<std::string> msgids(const std::string& path, bool stagesOnly = false) {
    std::vector<std::string> out;
    std::istringstream in(readAll(path));
    bool fromStages = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#: ", 0) == 0) fromStages = line.find("assets/BeadListData_") != std::string::npos;
        if (line.rfind("msgid \"", 0) != 0 || (stagesOnly && !fromStages)) continue;
        std::string text;
        for (std::size_t i = 7; i + 1 < line.size(); ++i) {
            if (line[i] == '\\' && i + 2 < line.size()) {
                ++i;
                text += line[i] == 'n' ? '\n' : line[i];
            } else {
                text += line[i];
            }
        }
        if (!text.empty()) out.push_back(text);
    }
    return out;
}

engine::Catalogue catalogue(const std::string& language) {
    std::string error;
    auto c = engine::Catalogue::load(kLocale + "/" + language + "/lumen.mo", error);
    if (!c) ADD_FAILURE() << error;
    return c ? *c : engine::Catalogue{};
}

std::set<std::string> placeholders(const std::string& text) {
    static const std::regex place(R"(\{\d+\})");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), place); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

}  // namespace

TEST(Catalogue, EveryTextOfTheTemplateIsTranslatedInEachLanguageWithItsPlaces) {
    const std::vector<std::string> ids = msgids(kSource + "/po/lumen.pot");
    ASSERT_GT(ids.size(), 100u);
    for (const std::string& language : kLanguages) {
        const engine::Catalogue c = catalogue(language);
        EXPECT_EQ(c.size(), ids.size()) << language;
        for (const std::string& id : ids) {
            const std::string* t = c.find(id);
            ASSERT_NE(t, nullptr) << language << ": \"" << id << "\" has no translation";
            EXPECT_EQ(placeholders(*t), placeholders(id)) << language << ": " << *t;
        }
    }
}

TEST(Catalogue, EveryClearMessageOfTheShippedStagesIsShownTranslated) {
    for (const char* file : {"/assets/BeadListData_S.xml", "/assets/BeadListData_B.xml"}) {
        const std::string xml = readAll(kSource + file);
        std::set<std::string> messages;
        static const std::regex attribute("ClearFlag=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attribute); it != std::sregex_iterator(); ++it) {
            std::string text = (*it)[1].str();
            text = std::regex_replace(text, std::regex("&amp;"), "&");
            text = std::regex_replace(text, std::regex("&quot;"), "\"");
            messages.insert(text);
        }
        ASSERT_GT(messages.size(), 100u) << file;
        for (const std::string& language : kLanguages) {
            const engine::Catalogue c = catalogue(language);
            for (const std::string& m : messages) {
                const std::string shown = engine::translateWith(&c, m);
                EXPECT_NE(shown, m) << language << ": " << m;
                for (const std::string& n : engine::numberTemplate(m).numbers)
                    EXPECT_NE(shown.find(n), std::string::npos) << language << ": " << shown << " lost " << n;
            }
        }
    }
}

TEST(Catalogue, DamagedFilesAreRefusedWithAReason) {
    const std::string good = readAll(kLocale + "/ko/lumen.mo");
    ASSERT_GT(good.size(), 100u);
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string tableOutside = good;
    tableOutside[12] = '\xff';  // the offset of the source table
    tableOutside[13] = '\xff';
    std::string stringOutside = good;
    const auto at = static_cast<std::size_t>(static_cast<unsigned char>(good[12]));
    stringOutside[at + 4 + 3] = '\x7f';  // the first source string starts far beyond the end
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""},           {"short", good.substr(0, 19)}, {"magic", badMagic},
                 {"table", tableOutside}, {"string", stringOutside},     {"cut", good.substr(0, good.size() / 2)}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(engine::Catalogue::parse(c.bytes, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    std::string error;
    EXPECT_FALSE(engine::Catalogue::load(kLocale + "/xx/lumen.mo", error));
    EXPECT_NE(error.find("xx/lumen.mo"), std::string::npos);
}

// The catalogues are looked for in the data path the game found (its scene's), not found again.
TEST(Catalogue, TheLanguageFolderIsTheOneInTheScenesDataPath) {
    const std::filesystem::path data = testsupport::freshTempFolder("lumen-locale");
    std::filesystem::create_directories(data / "locale" / "ko");
    engine::PlatformInfo info;
    info.dataPath = data.string();
    engine::Scene scene(info);
    auto* languages = scene.canvas().createChild("LanguageMgr").addComponent<LanguageMgr>();
    scene.begin();
    EXPECT_EQ(languages->folder, (data / "locale").string());
    std::filesystem::remove_all(data);
}

TEST(Catalogue, NumbersAreTakenOutAndPutBackWhereTheTranslationPlacesThem) {
    const engine::NumberTemplate t =
        engine::numberTemplate("One star at 290, two at 1,180, three at 12,345,678 points.");
    EXPECT_EQ(t.pattern, "One star at {0}, two at {1}, three at {2} points.");
    EXPECT_EQ(t.numbers, (std::vector<std::string>{"290", "1,180", "12,345,678"}));
    EXPECT_EQ(engine::numberTemplate("1,23 and 1,2345").pattern, "{0},{1} and {2},{3}");
    EXPECT_EQ(engine::fillTemplate("{1}명 중 {0}위 {9} {x}", {"3", "10"}), "10명 중 3위 {9} {x}");
    EXPECT_EQ(engine::fillNumbers("#{0} of {1}", {3, 10}), "#3 of 10");

    const engine::Catalogue ko = catalogue("ko");
    EXPECT_EQ(engine::translateWith(&ko, "#3 of 10"), "10명 중 3위");
    EXPECT_EQ(engine::translateWith(&ko, "Stage Completed"), "스테이지 완료!");
    EXPECT_EQ(engine::translateWith(&ko, "1,555"), "1,555");
    EXPECT_EQ(engine::translateWith(&ko, "no such text 12"), "no such text 12");
    EXPECT_EQ(engine::translateWith(nullptr, "Stage Completed"), "Stage Completed");
}

// ---- Every text the scene shows fits its box in every language

class TranslatedScene : public apptest::GameSceneFixture {};

TEST_F(TranslatedScene, ChoosingALanguageChangesEveryTextAtOnceAndTheStoredTextsStayEnglish) {
    launch();
    toMenu();
    engine::SceneObject* title = scene->find("MenuTitle");
    ASSERT_NE(title, nullptr);
    auto* label = title->getComponent<engine::Label>();
    EXPECT_EQ(label->shownText(), "Choose a Game");
    click("dropLang");  // opens the list of languages
    EXPECT_TRUE(scene->find("PanLangSelect")->activeSelf());
    click("LangOption1");  // Korean
    step();
    EXPECT_EQ(ClsData::G_LangSelect, 1);
    EXPECT_FALSE(scene->find("PanLangSelect")->activeSelf());
    EXPECT_EQ(label->text, "Choose a Game");
    EXPECT_EQ(label->shownText(), "게임 선택");
    click("dropLang");
    click("LangOption2");
    step();
    EXPECT_EQ(label->shownText(), "ゲームを選ぶ");
    click("dropLang");
    click("LangOption3");
    step();
    EXPECT_EQ(label->shownText(), "选择玩法");
    click("dropLang");
    click("LangOption0");
    step();
    EXPECT_EQ(label->shownText(), "Choose a Game");
}

TEST_F(TranslatedScene, EveryTranslatedTextFitsItsBoxAtItsFontSize) {
    launch();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        engine::sdl::TextTextures texts(renderer);
        engine::sdl::TextStyle tight;
        tight.pixelSize = 26;
        tight.wrapWidth = 120;
        tight.boxHeight = 30;
        tight.faceLanguage = "ja";
        ASSERT_FALSE(texts.fitsBox("進行状況を保存できませんでした。後でもう一度お試しください。", tight));
        // Labels set while playing, with the texts each can show.
        std::map<std::string, std::vector<std::string>> shownLater = {
            {"SprPlayEndMessage",
             {"Stage New Score", "Select the Following", "Stage Failed", "Stage Completed", "EndLess Mode End",
              "EndLess Mode New Score"}},
            {"LblSaveKind", {"Score", "Bubble"}},
            {"LblSaveValue", {"Endless", "Clear"}},
            {"LblStageInfo", {"Endless"}},
            {"StageCaption", {"STAGE", "MODE"}},
            {"ResultCaption", {"SCORE", "BEADS"}},
            {"LeaderboardRowScore0", {"No score yet"}},
            {"LeaderboardRowRank0", {"#1,234 of 56,789"}},
            {"LeaderboardRowTitle0", {"Stars of the S stages", "Stars of the B stages", "Endless best score"}},
            {"AdCountdown", {"30 s"}},
            {"AccountUser", {"Not signed in"}},
            {"AccountLoginName", {"No name and password yet"}},
            {"AccountMessage",
             {"Type a name and a password.", "Please wait...", "This account now has that name and password.",
              "Signed in.", "Signed out.", "The server does not answer. Try again later.",
              "A name is 3 to 32 of a-z, 0-9, '.', '_' and '-'; a password 8 to 128 characters.",
              "Wrong name or password.", "That name is taken. Choose another.", "Too many tries. Wait a moment.",
              "The server cannot do this now. Try again later.", "Sign in first.", "The replaced copy is back.",
              "The replaced copy could not be restored. Your progress is as it was."}},
            {"LeaderboardPageTitle", {"Stars of the S stages", "Stars of the B stages", "Endless best score"}},
            {"LeaderboardPageStatus",
             {"Loading...", "No score yet", "12,345 players", "The server does not answer. Try again later."}},
        };
        std::vector<std::string> clear;
        for (const std::string& id : msgids(kSource + "/po/lumen.pot", true))
            if (id.find('{') != std::string::npos)
                clear.push_back(engine::fillTemplate(id, {"12,345", "6,789", "4,321", "999"}));
        shownLater["LblClearMsg"] = clear;
        int checked = 0;
        for (int index = 0; index <= 3; ++index) {
            applyLanguage(scene->language(), index, kLocale);
            scene->forEachObject([&](engine::SceneObject& o) {
                for (const auto& c : o.components()) {
                    const auto* label = dynamic_cast<const engine::Label*>(c.get());
                    if (label == nullptr) continue;
                    std::vector<std::string> sources = {label->text};
                    if (auto it = shownLater.find(o.name()); it != shownLater.end()) sources = it->second;
                    const engine::Vec2 box = label->canvasSize();
                    engine::sdl::TextStyle style;
                    style.pixelSize =
                        static_cast<int>(std::lround(label->fontSize * box.y / std::max(label->size.y, 1.0f)));
                    style.bold = label->bold;
                    style.wrapWidth = std::max(1, static_cast<int>(std::lround(box.x)));
                    style.boxHeight = std::max(1, static_cast<int>(std::lround(box.y)));
                    if (o.name() == "AccountMessage")
                        // The restore question is translated before the kept copy's time fills it.
                        sources.push_back(engine::fillTemplate(
                            scene->language().translate(
                                "The progress this device had until {0} comes back, merged with what "
                                "you have now. Press again to restore it."),
                            {"2027-01-05 02:29"}));
                    for (const std::string& source : sources) {
                        const std::string shown = scene->language().translate(source);
                        if (shown.empty()) continue;
                        style.faceLanguage =
                            engine::sdl::TextTextures::faceLanguageFor(shown, scene->language().code());
                        EXPECT_TRUE(texts.fitsBox(shown, style))
                            << scene->language().code() << ": \"" << shown << "\" in " << o.name() << " (" << box.x
                            << " x " << box.y << ", " << style.pixelSize << " px)";
                        ++checked;
                    }
                }
            });
        }
        EXPECT_GT(checked, 400);
        applyLanguage(scene->language(), 0, kLocale);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
