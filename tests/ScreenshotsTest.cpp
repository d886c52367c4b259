// The README's screenshots are made by scripts/screenshots.sh, which records beside them what each
// shows of the stage data (docs/screenshots/shown.json). When the stage data changes under them
// (new targets), or a picture is replaced by hand, this fails: run the script again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "persist/BeadListData.h"
#include "persist/StageDefinitionReader.h"

namespace {

// Holds the pictures, the record of them and the README to one another. Each recorded file is
// hashed and compared with its entry, and entries that carry targets are compared with the stage
// tables, read from the shipped XML by the game's own reader. Last, the README's text is searched
// for picture names, which must all be in the record.
const std::string kShots = std::string(LUMEN_SOURCE_DIR) + "/docs/screenshots";

// 64-bit FNV-1a, written as 16 hex digits with leading zeros; the buffer has one more place for
// the terminator. The bytes are taken as unsigned because a sign-extended value of 0x80 or more
// would change the hash.
std::string fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::vector<BeadListData1> shippedSet(const std::string& set) {
    // The table gets its full size before reading; any name other than "S" gets the size of the B
    // set.
    std::vector<BeadListData1> table(set == "S" ? BeadListData::kStageCountS : BeadListData::kStageCountB);
    const std::string text =
        engine::readWholeFile(std::string(LUMEN_SOURCE_DIR) + "/assets/BeadListData_" + set + ".xml");
    persist::readStageDefinitions(text, table);
    return table;
}

TEST(ReadmeScreenshots, ShowTheTargetsOfTheShippedStagesAndAreTheScriptsOwn) {
    const nlohmann::json shown = nlohmann::json::parse(engine::readWholeFile(kShots + "/shown.json"));
    const auto s = shippedSet("S"), b = shippedSet("B");
    int withTargets = 0;
    for (const auto& [name, entry] : shown.items()) {
        const std::string path = kShots + "/" + name;
        ASSERT_TRUE(std::filesystem::exists(path)) << name;
        EXPECT_EQ(entry.at("file").get<std::string>(), fnv1a(engine::readWholeFile(path)))
            << name << " is not the picture scripts/screenshots.sh made";
        if (!entry.contains("targets")) continue;
        ++withTargets;
        const auto& table = entry.at("set") == "S" ? s : b;
        // Stages are recorded from 1 and the table starts at 0, so stage 1 is row 0. A number
        // outside the set makes at() throw, which fails the test.
        const BeadListData1& r = table.at(static_cast<size_t>(entry.at("stage").get<int>() - 1));
        EXPECT_EQ(entry.at("targets"), nlohmann::json::array({r.savevalue, r.savevalue2, r.savevalue3}))
            << name << " shows old targets of stage " << entry.at("stage") << ": run scripts/screenshots.sh";
    }
    // Without this, a record in which no entry had targets would pass with nothing compared.
    EXPECT_GT(withTargets, 0);
    // Every picture the README shows is one the script makes.
    std::ifstream readme(std::string(LUMEN_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << readme.rdbuf();
    const std::string body = text.str();
    for (std::size_t at = body.find("docs/screenshots/"); at != std::string::npos;
         at = body.find("docs/screenshots/", at + 1)) {
        const std::size_t end = body.find_first_of("\" )`", at);
        // 17 is the length of "docs/screenshots/", so "docs/screenshots/a.png)" gives "a.png".
        const std::string file = body.substr(at + 17, end - at - 17);
        // Mentions of the folder that do not name a .png are passed over.
        if (file.size() > 4 && file.substr(file.size() - 4) == ".png") {
            EXPECT_TRUE(shown.contains(file)) << file;
        }
    }
}

}  // namespace
