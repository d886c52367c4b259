#pragma once
// Reader of the packaged stage-definition text: drops the first character (the byte-order mark),
// parses the rest as XML and fills the definition fields of a stage table.
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct BeadListData1;

namespace stages {

// A failure that ends the loading of the definitions: text that is not well-formed, a child of
// the root that is not an element, a missing attribute, an integer that does not parse.
struct StageDefinitionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class DefinitionReadEnd {
    Complete,        // every child of the root was read
    IndexOutOfRange  // an "idx" outside the table stopped the reading; later children ignored
};

// Fills colorcnt, savekind, the three thresholds, beaddata and clearflag of the slots named by
// "idx"; progress fields are never touched. A record is written only once its whole element
// has been read, so a failure leaves no half-written record. Throws StageDefinitionError.
DefinitionReadEnd readStageDefinitions(std::string_view fetchedText, std::span<BeadListData1> table);

// The text after its first character (one UTF-8 sequence). Throws on empty text.
std::string_view dropFirstCharacter(std::string_view text);

// The standard signed 32-bit decimal parser: white space around the digits and one leading sign
// are accepted. Throws StageDefinitionError naming `what` otherwise.
int parseInt32(std::string_view text, std::string_view what);

}  // namespace stages
