#include "tools/stagegen/StageFileReader.h"

#include "engine/AtomicFile.h"

#include <charconv>
#include <sstream>

namespace stagegen {
namespace {

[[noreturn]] void fail(int line, const std::string& what) {
    throw StageFileError("line " + std::to_string(line) + ": " + what);
}

int parseNumber(std::string_view text, int line, const char* name) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        fail(line, std::string(name) + " is not a number: \"" + std::string(text) + "\"");
    return value;
}

std::string unescape(std::string_view text, int line) {
    static const std::pair<std::string_view, std::string_view> kEntities[] = {
        {"&amp;", "&"},  {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""},
        {"&apos;", "'"}, {"&#10;", "\n"}, {"&#13;", "\r"}, {"&#9;", "\t"}};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '&') {
            out += text[at++];
            continue;
        }
        bool known = false;
        for (const auto& [entity, plain] : kEntities)
            if (text.substr(at, entity.size()) == entity) {
                out += plain;
                at += entity.size();
                known = true;
                break;
            }
        if (!known) fail(line, "unknown entity in \"" + std::string(text) + "\"");
    }
    return out;
}

// The name="value" pairs of one element, in order.
std::map<std::string, std::string> attributesOf(std::string_view element, int line) {
    std::map<std::string, std::string> attributes;
    std::size_t at = 0;
    while (true) {
        const std::size_t eq = element.find("=\"", at);
        if (eq == std::string_view::npos) break;
        std::size_t nameStart = element.rfind(' ', eq);
        if (nameStart == std::string_view::npos) fail(line, "attribute without a name");
        const std::string name(element.substr(nameStart + 1, eq - nameStart - 1));
        const std::size_t close = element.find('"', eq + 2);
        if (close == std::string_view::npos) fail(line, "unterminated attribute " + name);
        if (!attributes.emplace(name, unescape(element.substr(eq + 2, close - eq - 2), line)).second)
            fail(line, "attribute " + name + " twice");
        at = close + 1;
    }
    return attributes;
}

}  // namespace

std::vector<StageEntry> parseStageFile(std::string_view text) {
    std::vector<StageEntry> stages;
    int lineNumber = 0;
    for (const std::string& line : engine::splitLines(text)) {
        ++lineNumber;
        const std::size_t open = line.find("<Stage ");
        if (open == std::string::npos) continue;
        const std::size_t end = line.find("/>", open);
        if (end == std::string::npos) fail(lineNumber, "a stage element that does not end on its line");
        const auto attributes = attributesOf(std::string_view(line).substr(open, end - open), lineNumber);
        auto get = [&](const char* name) -> const std::string& {
            const auto found = attributes.find(name);
            if (found == attributes.end()) fail(lineNumber, std::string("a stage without ") + name);
            return found->second;
        };
        StageEntry stage;
        stage.idx = parseNumber(get("idx"), lineNumber, "idx");
        stage.colourCount = parseNumber(get("ColorCount"), lineNumber, "ColorCount");
        stage.saveKind = parseNumber(get("SaveKind"), lineNumber, "SaveKind");
        stage.saveValue = parseNumber(get("SaveValue"), lineNumber, "SaveValue");
        stage.saveValue2 = parseNumber(get("SaveValue2"), lineNumber, "SaveValue2");
        stage.saveValue3 = parseNumber(get("SaveValue3"), lineNumber, "SaveValue3");
        stage.beadData = get("BeadData");
        stage.clearFlag = get("ClearFlag");
        if (stage.beadData.size() != 100) fail(lineNumber, "BeadData is not 100 digits");
        stages.push_back(std::move(stage));
    }
    return stages;
}

std::map<int, StoredLine> parseSolutions(std::string_view text) {
    std::map<int, StoredLine> lines;
    int lineNumber = 0;
    for (const std::string& line : engine::splitLines(text)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) fail(lineNumber, "a line without ':'");
        std::istringstream head(line.substr(0, colon));
        std::string idxText, valueText;
        StoredLine stored;
        head >> idxText >> valueText >> stored.description;
        const int idx = parseNumber(idxText, lineNumber, "idx");
        stored.value = parseNumber(valueText, lineNumber, "value");
        std::istringstream presses(line.substr(colon + 1));
        for (std::string press; presses >> press;) {
            const std::size_t comma = press.find(',');
            if (comma == std::string::npos) fail(lineNumber, "a press without ','");
            stored.moves.push_back(
                rules::SolvedMove{parseNumber(std::string_view(press).substr(0, comma), lineNumber, "col"),
                                  parseNumber(std::string_view(press).substr(comma + 1), lineNumber, "row")});
        }
        if (!lines.emplace(idx, std::move(stored)).second) fail(lineNumber, "idx " + idxText + " twice");
    }
    return lines;
}

}  // namespace stagegen
