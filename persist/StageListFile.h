#pragma once
// The stage-list files: 500 stages to a file, one 21-character plain line per stage
// (index 5, beads cleared 5, score 10, open flag 1), each line passed through the save cipher.
#include <stdexcept>
#include <string>
#include <string_view>

struct BeadListData1;

namespace stages {

constexpr int kStagesPerFile = 500;
constexpr int kMaxStageFiles = 40;  // names "01" to "40": a set holds at most 20000 stages
constexpr int kStageLineLength = 21;

struct StageListLineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// folder + "/" + stem + NN + ".icfg", NN the two-digit file number from 1.
std::string stageListFilePath(const std::string& folder, const std::string& stem, int fileNumber);

// The plain line of a stage. Throws StageListLineError when a value does not fit its column
// (negative or too wide), since such a line could not be read back.
std::string formatStageListLine(int stageIdx, const BeadListData1& record);

// One plain line as read back, classified by its length in characters.
struct StageListLine {
    enum class Kind {
        Skip,   // 0 or 1 character: ignored
        Reset,  // 2 to 15: the stage's results are cleared and it is locked
        Full    // 16 or more: index, beads cleared, score and open flag
    };
    Kind kind = Kind::Skip;
    int stageIdx = 0;
    int beadclearcount = 0;
    int score = 0;
    bool lockflag = false;
};

// Throws StageListLineError for a line that cannot be read: a column that is not an integer, a
// full line shorter than 21 characters, a negative result. The stage index is not range-checked
// here (the caller knows the table).
StageListLine parseStageListLine(std::string_view plain);

}  // namespace stages
