// The two shipped stage-definition files, read with libxml2, and the solver lines kept beside
// the generator: every three-star threshold must be reachable by replaying its stored line.
#include "engine/AtomicFile.h"
#include "rules/BoardRules.h"
#include "rules/StageSolver.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using rules::BoardRules;
using rules::SolvedMove;

namespace {

const std::string kSourceDir = LUMEN_SOURCE_DIR;

struct StageDefinition {
    int idx = -1;
    int colourCount = 0;
    int saveKind = 0;
    int saveValue = 0, saveValue2 = 0, saveValue3 = 0;
    std::string beadData;
    std::string clearFlag;
};

struct StageFile {
    std::string bytes;
    std::vector<StageDefinition> stages;  // in document order
    std::vector<std::string> problems;    // anything in the document that is not a stage element
};

const char* const kAttributes[] = {"idx",        "ColorCount", "SaveKind", "SaveValue",
                                   "SaveValue2", "SaveValue3", "BeadData", "ClearFlag"};

std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool parseInt(const std::string& text, int& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

StageFile readStageFile(const std::string& name) {
    StageFile file;
    file.bytes = engine::readWholeFile(kSourceDir + "/assets/" + name);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(file.bytes.data(), static_cast<int>(file.bytes.size()), name.c_str(), nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc) {
        file.problems.push_back("not well-formed XML");
        return file;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || std::string(reinterpret_cast<const char*>(root->name)) != "BeadList") {
        file.problems.push_back("root is not BeadList");
        return file;
    }
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) continue;
        if (child->type != XML_ELEMENT_NODE) {
            file.problems.push_back("a child of the root that is not an element");
            continue;
        }
        int attributes = 0;
        for (xmlAttr* a = child->properties; a != nullptr; a = a->next) ++attributes;
        if (attributes != 8) file.problems.push_back("an element with " + std::to_string(attributes) + " attributes");
        StageDefinition stage;
        bool numbers = parseInt(attribute(child, "idx"), stage.idx) &&
                       parseInt(attribute(child, "ColorCount"), stage.colourCount) &&
                       parseInt(attribute(child, "SaveKind"), stage.saveKind) &&
                       parseInt(attribute(child, "SaveValue"), stage.saveValue) &&
                       parseInt(attribute(child, "SaveValue2"), stage.saveValue2) &&
                       parseInt(attribute(child, "SaveValue3"), stage.saveValue3);
        for (const char* name : kAttributes)
            if (xmlHasProp(child, reinterpret_cast<const xmlChar*>(name)) == nullptr)
                file.problems.push_back(std::string("a stage without ") + name);
        if (!numbers) file.problems.push_back("a stage with a number that does not parse");
        stage.beadData = attribute(child, "BeadData");
        stage.clearFlag = attribute(child, "ClearFlag");
        file.stages.push_back(stage);
    }
    return file;
}

// The solver's lines: "idx value description: col,row col,row ...", comments after '#'.
std::map<int, std::vector<SolvedMove>> readSolutions(const std::string& name) {
    std::map<int, std::vector<SolvedMove>> lines;
    for (const std::string& line :
         engine::splitLines(engine::readWholeFile(kSourceDir + "/tools/stagegen/solutions/" + name))) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t colon = line.find(':');
        std::istringstream head(line.substr(0, colon));
        int idx = -1;
        head >> idx;
        std::istringstream presses(colon == std::string::npos ? std::string() : line.substr(colon + 1));
        std::vector<SolvedMove> moves;
        for (std::string press; presses >> press;) {
            const std::size_t comma = press.find(',');
            SolvedMove move;
            if (comma == std::string::npos || !parseInt(press.substr(0, comma), move.col) ||
                !parseInt(press.substr(comma + 1), move.row)) {
                moves.push_back(SolvedMove{-1, -1});  // fails the replay below
                continue;
            }
            moves.push_back(move);
        }
        lines[idx] = std::move(moves);
    }
    return lines;
}

struct SetCase {
    const char* file;
    const char* solutions;
    int count;
    int saveKind;
};

class StageFiles : public ::testing::TestWithParam<SetCase> {
protected:
    static const StageFile& file(const std::string& name) {
        static std::map<std::string, StageFile> cache;
        auto found = cache.find(name);
        if (found == cache.end()) found = cache.emplace(name, readStageFile(name)).first;
        return found->second;
    }
};

}  // namespace

TEST_P(StageFiles, StartWithAByteOrderMarkAndAnXmlDeclaration) {
    const StageFile& f = file(GetParam().file);
    ASSERT_GE(f.bytes.size(), 8u);
    EXPECT_EQ(f.bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(f.bytes.substr(3, 5), "<?xml");
    EXPECT_EQ(f.bytes.find("<!--"), std::string::npos);
    EXPECT_TRUE(f.problems.empty()) << f.problems.front();
}

TEST_P(StageFiles, HoldEveryStageOnceWithAValidBoard) {
    const SetCase& set = GetParam();
    const StageFile& f = file(set.file);
    ASSERT_EQ(static_cast<int>(f.stages.size()), set.count);
    std::vector<int> seen(static_cast<std::size_t>(set.count), 0);
    int previousColours = 0;
    for (const StageDefinition& stage : f.stages) {
        ASSERT_GE(stage.idx, 0);
        ASSERT_LT(stage.idx, set.count);
        ++seen[stage.idx];
        SCOPED_TRACE("stage idx " + std::to_string(stage.idx));
        EXPECT_EQ(stage.saveKind, set.saveKind);
        EXPECT_GE(stage.colourCount, 3);
        EXPECT_LE(stage.colourCount, 8);
        EXPECT_GE(stage.colourCount, previousColours) << "colour counts rise through the set";
        previousColours = stage.colourCount;
        ASSERT_EQ(stage.beadData.size(), 100u);
        std::vector<int> beadsOf(10, 0);
        for (const char ch : stage.beadData) {
            ASSERT_TRUE(ch == '9' || (ch >= '0' && ch < '0' + stage.colourCount)) << stage.beadData;
            ++beadsOf[ch - '0'];
        }
        for (int colour = 0; colour < stage.colourCount; ++colour)
            EXPECT_GT(beadsOf[colour], 0) << "every colour of the panel's swatches is on the board";
        const auto board = BoardRules::fromDigits(stage.beadData);
        ASSERT_TRUE(board.has_value());
        EXPECT_TRUE(board->hasMove());
        EXPECT_GT(stage.saveValue, 0);
        EXPECT_LE(stage.saveValue, stage.saveValue2);
        EXPECT_LE(stage.saveValue2, stage.saveValue3);
        EXPECT_FALSE(stage.clearFlag.empty());
    }
    for (int idx = 0; idx < set.count; ++idx) EXPECT_EQ(seen[idx], 1) << "idx " << idx;
    EXPECT_EQ(f.stages.front().colourCount, 3);
    EXPECT_EQ(f.stages.back().colourCount, 8);
}

TEST_P(StageFiles, EveryThreeStarThresholdIsReachedByItsStoredLine) {
    const SetCase& set = GetParam();
    const StageFile& f = file(set.file);
    const auto solutions = readSolutions(set.solutions);
    ASSERT_EQ(static_cast<int>(solutions.size()), set.count);
    for (const StageDefinition& stage : f.stages) {
        const auto line = solutions.find(stage.idx);
        ASSERT_NE(line, solutions.end()) << "no line for idx " << stage.idx;
        const rules::LineReplay replay = rules::replayLine(*BoardRules::fromDigits(stage.beadData), line->second);
        ASSERT_TRUE(replay.legal) << "idx " << stage.idx;
        const int reached = set.saveKind == 1 ? replay.score : replay.beadsCleared;
        EXPECT_GE(reached, stage.saveValue3) << "idx " << stage.idx;
    }
}

// A clear message that names the star steps names each with the stage's own threshold, and
// only the steps the stage has: where two thresholds coincide their stars come at once.
TEST_P(StageFiles, ClearMessagesNameOnlyTheStarStepsTheStageGives) {
    const StageFile& f = file(GetParam().file);
    const std::regex steps(
        R"(^(One star|Two stars|Three stars) at (\d+)[a-z ]*(?:, two at (\d+))?(?:, three at (\d+))?[a-z ]*\.$)");
    int named = 0;
    for (const StageDefinition& stage : f.stages) {
        std::smatch m;
        if (!std::regex_match(stage.clearFlag, m, steps)) {
            EXPECT_EQ(stage.clearFlag.find("two at"), std::string::npos)
                << "idx " << stage.idx << ": " << stage.clearFlag;
            continue;
        }
        ++named;
        const int first = std::stoi(m[2]);
        const int two = m[3].matched ? std::stoi(m[3]) : -1;
        const int three = m[4].matched ? std::stoi(m[4]) : -1;
        const std::string what = "idx " + std::to_string(stage.idx) + ": " + stage.clearFlag;
        if (m[1] == "One star") {
            EXPECT_EQ(first, stage.saveValue) << what;
            EXPECT_LT(stage.saveValue, stage.saveValue2) << what;
        } else if (m[1] == "Two stars") {
            EXPECT_EQ(first, stage.saveValue2) << what;
            EXPECT_EQ(stage.saveValue, stage.saveValue2) << what;
        } else {
            EXPECT_EQ(first, stage.saveValue3) << what;
            EXPECT_EQ(stage.saveValue, stage.saveValue3) << what;
        }
        if (two != -1) {
            EXPECT_EQ(two, stage.saveValue2) << what;
            EXPECT_LT(stage.saveValue2, stage.saveValue3) << what;
        }
        if (three != -1) {
            EXPECT_EQ(three, stage.saveValue3) << what;
        }
    }
    EXPECT_GT(named, 0);
}

INSTANTIATE_TEST_SUITE_P(Sets, StageFiles,
                         ::testing::Values(SetCase{"BeadListData_S.xml", "BeadListData_S.txt", 4800, 1},
                                           SetCase{"BeadListData_B.xml", "BeadListData_B.txt", 2000, 2}),
                         [](const ::testing::TestParamInfo<SetCase>& info) {
                             return std::string(info.param.saveKind == 1 ? "ScoreSet" : "BeadSet");
                         });

TEST(StageFilesAcrossSets, NoTwoStagesShareABoard) {
    std::set<std::string> boards;
    std::size_t total = 0;
    for (const char* name : {"BeadListData_S.xml", "BeadListData_B.xml"}) {
        for (const StageDefinition& stage : readStageFile(name).stages) {
            boards.insert(stage.beadData);
            ++total;
        }
    }
    EXPECT_EQ(total, 6800u);
    EXPECT_EQ(boards.size(), total);
}
