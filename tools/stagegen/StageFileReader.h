#pragma once
// Reads back what StageFileWriter writes: the stages of a stage-definition file and the lines of
// its solutions file, so that the generator can measure and re-target the shipped sets.
// The input is untrusted: anything out of shape is reported with its line, never guessed.
#include "tools/stagegen/StageFileWriter.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stagegen {

struct StageFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The stages of a file in document order; the solution fields stay empty.
std::vector<StageEntry> parseStageFile(std::string_view text);

// The stored lines of a solutions file by idx: value, description and presses.
struct StoredLine {
    int value = 0;
    std::string description;
    std::vector<rules::SolvedMove> moves;
};
std::map<int, StoredLine> parseSolutions(std::string_view text);

}  // namespace stagegen
