#include "persist/StageTableText.h"

#include "persist/BeadListData.h"

namespace persist {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader = "lumen-stages 1";

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string unescaped(std::string_view text, int lineNumber) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        const char next = i + 1 < text.size() ? text[++i] : '\0';
        switch (next) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: throw StageDefinitionError("stage line " + std::to_string(lineNumber) + ": a bad escape");
        }
    }
    return out;
}

StageFields splitLine(std::string_view line, int lineNumber) {
    StageFields fields;
    int count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        if (count == kStageFieldCount)
            throw StageDefinitionError("stage line " + std::to_string(lineNumber) + " has more than " +
                                       std::to_string(kStageFieldCount) + " fields");
        fields[static_cast<std::size_t>(count++)] = unescaped(line.substr(start, tab - start), lineNumber);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (count != kStageFieldCount)
        throw StageDefinitionError("stage line " + std::to_string(lineNumber) + " has " + std::to_string(count) +
                                   " fields, not " + std::to_string(kStageFieldCount));
    return fields;
}

}  // namespace

std::string formatStageTable(std::span<const BeadListData1> table) {
    std::string text(kByteOrderMark);
    text += kHeader;
    text += '\n';
    for (std::size_t idx = 0; idx < table.size(); ++idx) {
        const BeadListData1& r = table[idx];
        if (!r.hasBoard()) continue;
        for (const std::string& field :
             {std::to_string(idx), std::to_string(r.colorcnt), std::to_string(r.savekind), std::to_string(r.savevalue),
              std::to_string(r.savevalue2), std::to_string(r.savevalue3), escaped(r.beaddata)})
            text += field + '\t';
        text += escaped(r.clearflag) + '\n';
    }
    return text;
}

DefinitionRead readStageTable(std::string_view text, std::span<BeadListData1> table) {
    std::string_view rest = dropFirstCharacter(text);
    const std::size_t headerEnd = rest.find('\n');
    if (rest.substr(0, headerEnd) != kHeader)
        throw StageDefinitionError("definition text is not a stage table (no \"" + std::string(kHeader) + "\" line)");
    rest = headerEnd == std::string_view::npos ? std::string_view() : rest.substr(headerEnd + 1);
    DefinitionRead read;
    int lineNumber = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++lineNumber;
        try {
            storeStageRecord(splitLine(line, lineNumber), lineNumber, table);
            ++read.defined;
        } catch (const StageDefinitionError& e) {
            if (read.refused++ == 0) read.firstFault = e.what();
        }
    }
    return read;
}

}  // namespace persist
