// The checks and the record writing that every reader of stage definitions shares.
#include "persist/BeadListData.h"
#include "persist/NumberFormat.h"
#include "persist/StageDefinitionReader.h"

namespace persist {

namespace {

enum Field { Idx, ColorCount, SaveKind, SaveValue, SaveValue2, SaveValue3, BeadData, ClearFlag };

}  // namespace

void storeStageRecord(StageFields values, int childNumber, std::span<BeadListData1> table) {
    const int idx = parseInt32(values[Idx], "idx");
    if (idx < 0 || static_cast<size_t>(idx) >= table.size())
        throw StageDefinitionError("stage element " + std::to_string(childNumber) + ": \"idx\" " + std::to_string(idx) +
                                   " is outside the " + std::to_string(table.size()) + " stages of the set");
    const int colorcnt = parseInt32(values[ColorCount], kStageFieldNames[ColorCount]);
    const int savekind = parseInt32(values[SaveKind], kStageFieldNames[SaveKind]);
    const int savevalue = parseInt32(values[SaveValue], kStageFieldNames[SaveValue]);
    const int savevalue2 = parseInt32(values[SaveValue2], kStageFieldNames[SaveValue2]);
    const int savevalue3 = parseInt32(values[SaveValue3], kStageFieldNames[SaveValue3]);
    BeadListData1& r = table[static_cast<size_t>(idx)];
    r.colorcnt = colorcnt;
    r.savekind = savekind;
    r.savevalue = savevalue;
    r.savevalue2 = savevalue2;
    r.savevalue3 = savevalue3;
    r.clearflag = std::move(values[ClearFlag]);
    r.beaddata = std::move(values[BeadData]);
}

std::string_view dropFirstCharacter(std::string_view text) {
    if (text.empty()) throw StageDefinitionError("definition text is empty");
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    size_t cut = 1;
    while (cut < length && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
    return text.substr(cut);
}

int parseInt32(std::string_view text, std::string_view what) {
    if (const auto value = parseDecimalInt32(text)) return *value;
    throw StageDefinitionError("\"" + std::string(what) + "\" is not a 32-bit integer: \"" + std::string(text) + "\"");
}

}  // namespace persist
