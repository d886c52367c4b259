#include "persist/StageListFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "engine/AtomicFile.h"
#include "persist/AesEncryptor.h"
#include "persist/BeadListData.h"
#include "persist/NumberFormat.h"

namespace persist {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offsets where the first `limit` characters of a UTF-8 line start, plus the total count of
// characters. The cipher hands back repaired UTF-8, so counting lead bytes counts characters.
struct CharacterIndex {
    std::vector<size_t> starts;
    size_t count = 0;
};

CharacterIndex indexCharacters(std::string_view line, size_t limit) {
    CharacterIndex index;
    for (size_t i = 0; i < line.size(); ++i) {
        if (isContinuationByte(line[i])) continue;
        if (index.count < limit) index.starts.push_back(i);
        ++index.count;
    }
    return index;
}

// Characters [first, first + width) of the line, as bytes.
std::string_view column(std::string_view line, const CharacterIndex& index, size_t first, size_t width) {
    const size_t begin = index.starts[first];
    const size_t end = first + width < index.starts.size() ? index.starts[first + width] : line.size();
    return line.substr(begin, end - begin);
}

std::string shown(std::string_view text) {
    constexpr size_t kShown = 24;
    return text.size() <= kShown ? std::string(text) : std::string(text.substr(0, kShown)) + "...";
}

int columnNumber(std::string_view text, const char* what) {
    if (const auto value = parseDecimalInt32(text)) return *value;
    throw StageListLineError(std::string("stage line: ") + what + " is not an integer: \"" + shown(text) + "\"");
}

}  // namespace

std::string stageListFilePath(const std::string& folder, const std::string& stem, int fileNumber) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", fileNumber);
    return folder + "/" + stem + number + ".icfg";
}

int stageListFileNumber(const std::string& path) {
    constexpr std::string_view kEnd = ".icfg";
    if (path.size() < kEnd.size() + 2 || !path.ends_with(kEnd)) return -1;
    const char tens = path[path.size() - kEnd.size() - 2];
    const char ones = path[path.size() - kEnd.size() - 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
    const int number = (tens - '0') * 10 + (ones - '0');
    return number >= 1 && number <= kMaxStageFiles ? number : -1;
}

std::string formatStageListLine(int stageIdx, const BeadListData1& record) {
    if (stageIdx < 0 || stageIdx > 99999)
        throw StageListLineError("stage index " + std::to_string(stageIdx) + " does not fit its column");
    if (record.beadclearcount < 0 || record.beadclearcount > 99999)
        throw StageListLineError("bead count " + std::to_string(record.beadclearcount) + " of stage " +
                                 std::to_string(stageIdx) + " does not fit its column");
    if (record.score < 0)
        throw StageListLineError("score " + std::to_string(record.score) + " of stage " + std::to_string(stageIdx) +
                                 " does not fit its column");
    char line[32];
    std::snprintf(line, sizeof line, "%05d%05d%010d%c", stageIdx, record.beadclearcount, record.score,
                  record.lockflag ? '1' : '0');
    return line;
}

StageListLine parseStageListLine(std::string_view plain) {
    const CharacterIndex index = indexCharacters(plain, kStageLineLength + 1);
    StageListLine out;
    if (index.count <= 1) return out;
    if (index.count < 5) throw StageListLineError("stage line too short for its stage index: \"" + shown(plain) + "\"");
    out.stageIdx = columnNumber(column(plain, index, 0, 5), "stage index");
    if (index.count <= 15) {
        out.kind = StageListLine::Kind::Reset;
        return out;
    }
    if (index.count < static_cast<size_t>(kStageLineLength))
        throw StageListLineError("stage line shorter than 21 characters: \"" + shown(plain) + "\"");
    out.kind = StageListLine::Kind::Full;
    out.beadclearcount = columnNumber(column(plain, index, 5, 5), "bead count");
    out.score = columnNumber(column(plain, index, 10, 10), "score");
    out.lockflag = column(plain, index, 20, 1) == "1";
    if (out.beadclearcount < 0 || out.score < 0)
        throw StageListLineError("stage line with a negative result: \"" + shown(plain) + "\"");
    return out;
}

StageFileContent readStageListText(std::string_view bytes, int firstStage, int stageCount, bool cipherOn) {
    StageFileContent content;
    const auto refuse = [&content](size_t place, const std::string& why) {
        if (content.refusedLines++ == 0) content.firstFault = "line " + std::to_string(place + 1) + ": " + why;
    };
    const std::vector<std::string> lines = engine::splitLines(bytes);
    for (size_t place = 0; place < lines.size(); ++place) {
        const long long stage = static_cast<long long>(firstStage) + static_cast<long long>(place);
        if (place >= static_cast<size_t>(std::max(0, stageCount))) {
            refuse(place, "past the " + std::to_string(stageCount) + " stages of its file");
            continue;
        }
        try {
            const StageListLine line = parseStageListLine(AesEncryptor::DecryptString(lines[place], cipherOn));
            if (line.kind == StageListLine::Kind::Skip) continue;
            if (line.stageIdx != stage) {
                refuse(place, "holds stage " + std::to_string(line.stageIdx) + " in the place of stage " +
                                  std::to_string(stage));
                continue;
            }
            content.lines.push_back(line);
        } catch (const std::exception& e) {
            refuse(place, e.what());
        }
    }
    return content;
}

}  // namespace persist
