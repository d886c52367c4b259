#pragma once
// Reader of the packaged stage-definition text: drops the first character (the byte-order mark),
// parses the rest as XML and fills the definition fields of a stage table. The browser build
// has no XML parser: it reads the same fields from the stage table that the desktop build writes
// at build time from the XML (one stage a line, StageTableText.cpp), through the same checks.
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct BeadListData1;

namespace persist {

// A failure of the whole text (not well-formed, a document type, empty), or of one stage element
// (a missing attribute, an integer that does not parse, an "idx" outside the table, a child of
// the root that is not an element).
struct StageDefinitionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a read of one definitions text did.
struct DefinitionRead {
    int defined = 0;         // stage elements read into their slots
    int refused = 0;         // children refused, each on its own (the others are still read)
    std::string firstFault;  // why the first refused child was refused
};

// Fills colorcnt, savekind, the three thresholds, beaddata and clearflag of the slots named by
// "idx"; progress fields are never touched. A record is written only once its whole element
// has been read, so a refused element leaves no half-written record and its slot as it was.
// Throws StageDefinitionError when the text as a whole cannot be read.
DefinitionRead readStageDefinitions(std::string_view fetchedText, std::span<BeadListData1> table);

// The eight fields of a stage element, by attribute name, in the order of kStageFieldNames.
constexpr int kStageFieldCount = 8;
constexpr const char* kStageFieldNames[kStageFieldCount] = {"idx",        "ColorCount", "SaveKind", "SaveValue",
                                                            "SaveValue2", "SaveValue3", "BeadData", "ClearFlag"};
using StageFields = std::array<std::string, kStageFieldCount>;

// Checks one stage's fields (integers, "idx" inside the table) and then writes its record whole.
// Throws StageDefinitionError naming the stage (`childNumber`, counted from 1) otherwise.
void storeStageRecord(StageFields values, int childNumber, std::span<BeadListData1> table);

// The text after its first character (one UTF-8 sequence). Throws on empty text.
std::string_view dropFirstCharacter(std::string_view text);

// The standard signed 32-bit decimal parser: white space around the digits and one leading sign
// are accepted. Throws StageDefinitionError naming `what` otherwise.
int parseInt32(std::string_view text, std::string_view what);

}  // namespace persist
