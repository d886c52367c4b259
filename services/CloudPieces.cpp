#include "services/CloudPieces.h"

#include <algorithm>
#include <limits>

#include "persist/EndlessFile.h"
#include "persist/BeadListData.h"
#include "persist/StageListFile.h"
#include "rules/PlayLine.h"

namespace services {

namespace {

// A field of decimal digits only (no sign, no blanks), within int range.
int digitsField(std::string_view part, std::size_t from, std::size_t width, const char* what) {
    std::int64_t value = 0;
    for (std::size_t k = from; k < from + width; ++k) {
        const char c = part[k];
        if (c < '0' || c > '9')
            throw CloudPieceError(std::string("stage record '") + std::string(part) + "': " + what +
                                  " is not a number");
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<int>::max())
        throw CloudPieceError(std::string("stage record '") + std::string(part) + "': " + what + " is out of range");
    return static_cast<int>(value);
}

StageRecordPiece parseRecord(std::string_view whole, int stageCount) {
    const std::size_t length = persist::kStageLineLength;
    const std::string_view part = whole.substr(0, length);
    if (whole.size() < length || (whole.size() > length && whole[length] != kLineMark))
        throw CloudPieceError("stage record '" + std::string(whole.substr(0, 64)) + "' has " +
                              std::to_string(whole.size()) + " characters, not " + std::to_string(length));
    StageRecordPiece record;
    if (whole.size() > length) {
        record.line = std::string(whole.substr(length + 1));
        if (record.line.empty() || !rules::decodeLine(record.line))
            throw CloudPieceError("stage record '" + std::string(part) + "' carries a line that is not a line of play");
    }
    record.stageIdx = digitsField(part, 0, 5, "stage index");
    record.beadclearcount = digitsField(part, 5, 5, "bead count");
    record.score = digitsField(part, 10, 10, "score");
    record.open = part[20] == '1';
    if (record.stageIdx >= stageCount)
        throw CloudPieceError("stage record '" + std::string(part) + "' names stage " +
                              std::to_string(record.stageIdx) + " of a set of " + std::to_string(stageCount));
    return record;
}

bool unreached(const BeadListData1& r) { return r.beadclearcount == 0 && r.score == 0 && !r.lockflag; }

}  // namespace

std::int64_t parseEndlessPiece(std::string_view piece) {
    std::int64_t best = 0;
    try {
        best = persist::endlessfile::parseBest(std::string(piece));
    } catch (const std::exception& e) {
        throw CloudPieceError(std::string("endless piece: ") + e.what());
    }
    if (best < 0) throw CloudPieceError("endless piece holds a negative score");
    return best;
}

SettingsPiece parseSettingsPiece(std::string_view piece) {
    if (piece.size() < 5)
        throw CloudPieceError("settings piece of " + std::to_string(piece.size()) + " characters is shorter than 5");
    return SettingsPiece{piece[0] == '1', piece[1] == '1', piece[3] == '1', piece[4] == '1'};
}

std::string stagePart(int stageIdx, int score, int beadclearcount, bool open, const std::string& line) {
    std::string part = persist::formatStageListLine(stageIdx, BeadListData1(score, beadclearcount, open, 0));
    if (!line.empty()) (part += kLineMark) += line;
    return part;
}

std::string buildStageSetPiece(std::span<const BeadListData1> table) {
    std::string piece;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const BeadListData1& r = table[i];
        if (unreached(r)) break;
        piece += stagePart(static_cast<int>(i), r.score, r.beadclearcount, r.lockflag, r.bestline);
        piece += ' ';
    }
    return piece;
}

StageSetPiece parseStageSetPiece(std::string_view piece, int stageCount) {
    StageSetPiece parsed;
    std::size_t begin = 0;
    while (true) {
        const std::size_t space = piece.find(' ', begin);
        const std::string_view part =
            piece.substr(begin, space == std::string_view::npos ? std::string_view::npos : space - begin);
        ++parsed.partCount;
        if (!part.empty()) {
            StageRecordPiece record = parseRecord(part, stageCount);
            // A record's place is its stage: a copied or shuffled record is not a save of ours.
            if (record.stageIdx != static_cast<int>(parsed.records.size()))
                throw CloudPieceError("stage record '" + std::string(part) + "' stands at place " +
                                      std::to_string(parsed.records.size()));
            parsed.records.push_back(record);
        }
        if (space == std::string_view::npos) break;
        begin = space + 1;
    }
    return parsed;
}

std::vector<std::uint8_t> utf8Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string utf8Text(std::span<const std::uint8_t> bytes) {
    static constexpr const char* kReplacement = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    std::size_t k = 0;
    while (k < bytes.size()) {
        const std::uint8_t lead = bytes[k];
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++k;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        }
        std::size_t taken = 1;
        bool valid = length != 0;
        for (; valid && taken < length; ++taken) {
            if (k + taken >= bytes.size() || (bytes[k + taken] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (bytes[k + taken] & 0x3F);
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (valid) {
            text.append(reinterpret_cast<const char*>(&bytes[k]), length);
            k += length;
        } else {
            text += kReplacement;
            k += std::max<std::size_t>(taken, 1);  // skip the lead and the continuation bytes it took
        }
    }
    return text;
}

}  // namespace services
