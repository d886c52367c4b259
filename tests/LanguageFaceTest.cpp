// A chosen language that no installed face can draw: with fontconfig pointed at a configuration
// holding only DejaVu Sans, a game started on a Korean system shows English, says so once on the
// data notice and keeps the stored choice; with the system's fonts (Noto CJK) it says nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/TestSandbox.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int status = -1;
    std::vector<nlohmann::json> states;
    std::string errors;
};

GameRun runGame(const std::string& environment, const fs::path& folder, const std::string& script) {
    const fs::path scriptFile = folder / "script.lumen";
    std::ofstream(scriptFile) << script;
    const std::string command = environment + " " + LUMEN_BINARY_DIR + "/lumen --headless --seed 7 --data-dir " +
                                (folder / "data").string() + " --script " + scriptFile.string() + " 2>" +
                                (folder / "errors.txt").string();
    std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(command.c_str(), "r"), &::pclose);
    GameRun run;
    std::array<char, 1 << 16> line{};
    while (pipe && std::fgets(line.data(), line.size(), pipe.get()) != nullptr)
        if (line[0] == '{') run.states.push_back(nlohmann::json::parse(line.data()));
    const int status = ::pclose(pipe.release());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(folder / "errors.txt");
    run.errors.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

bool noticeShown(const nlohmann::json& state) {
    for (const auto& popup : state["popups"])
        if (popup == "SprDataNotice") return true;
    return false;
}

TEST(LanguageFace, WithoutAFaceTheGameSaysSoOnceAndShowsEnglish) {
    // A folder of this run's own: two test runs at once must not share the game's data.
    const fs::path folder = testsupport::freshTempFolder("lumen-language-face");
    std::ofstream(folder / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>"
        << (folder / "cache").string() << "</cachedir></fontconfig>\n";
    // The start screen, the notice closed, then the menu.
    const std::string script = "wait 3\nstate\nclick SprDataNoticeOK\nclick GameStartClick\nwait 1\nstate\nquit\n";
    const std::string korean = "env LANGUAGE=ko LANG=ko_KR.UTF-8 LC_ALL= LC_MESSAGES=";

    const GameRun dejaVuOnly = runGame(korean + " FONTCONFIG_FILE=" + (folder / "fonts.conf").string(), folder, script);
    ASSERT_EQ(dejaVuOnly.status, 0) << dejaVuOnly.errors;
    ASSERT_EQ(dejaVuOnly.states.size(), 2u) << dejaVuOnly.errors;
    const nlohmann::json& start = dejaVuOnly.states[0];
    EXPECT_TRUE(noticeShown(start)) << start.dump();
    EXPECT_EQ(start["SprDataNoticeTitle"], "Font Missing");
    EXPECT_EQ(start["G_LangSelect"], 1);  // the choice stays: a face installed later is used
    EXPECT_FALSE(noticeShown(dejaVuOnly.states[1])) << "said more than once";
    EXPECT_NE(dejaVuOnly.errors.find("no font covers Korean"), std::string::npos) << dejaVuOnly.errors;

    fs::remove_all(folder / "data");
    const GameRun systemFonts = runGame(korean, folder, "wait 3\nstate\nclick GameStartClick\nwait 1\nstate\nquit\n");
    ASSERT_EQ(systemFonts.status, 0) << systemFonts.errors;
    ASSERT_EQ(systemFonts.states.size(), 2u) << systemFonts.errors;
    EXPECT_FALSE(noticeShown(systemFonts.states[0])) << "fonts-noto-cjk draws Korean";
    EXPECT_EQ(systemFonts.states[0]["G_LangSelect"], 1);
    fs::remove_all(folder);
}

}  // namespace
