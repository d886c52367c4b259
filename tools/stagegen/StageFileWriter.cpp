#include "tools/stagegen/StageFileWriter.h"

namespace stagegen {

std::string escapeAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            case '\t': out += "&#9;"; break;
            default: out += ch; break;
        }
    }
    return out;
}

std::string stageFileText(const std::vector<StageEntry>& stages) {
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<BeadList>\n";
    for (const StageEntry& stage : stages) {
        text += "  <Stage idx=\"" + std::to_string(stage.idx) + "\" ColorCount=\"" + std::to_string(stage.colourCount) +
                "\" SaveKind=\"" + std::to_string(stage.saveKind) + "\" SaveValue=\"" +
                std::to_string(stage.saveValue) + "\" SaveValue2=\"" + std::to_string(stage.saveValue2) +
                "\" SaveValue3=\"" + std::to_string(stage.saveValue3) + "\" BeadData=\"" +
                escapeAttribute(stage.beadData) + "\" ClearFlag=\"" + escapeAttribute(stage.clearFlag) + "\"/>\n";
    }
    text += "</BeadList>\n";
    return text;
}

std::string solutionsText(const std::vector<StageEntry>& stages, std::string_view title) {
    std::string text = "# " + std::string(title) + "\n";
    text += "# idx value board: presses as col,row from the start layout (row 0 at the bottom)\n";
    for (const StageEntry& stage : stages) {
        text += std::to_string(stage.idx) + " " + std::to_string(stage.bestValue) + " " + stage.description + ":";
        for (const rules::SolvedMove& move : stage.solution)
            text += " " + std::to_string(move.col) + "," + std::to_string(move.row);
        text += "\n";
    }
    return text;
}

}  // namespace stagegen
