#pragma once
// The stage-list files: 500 stages to a file, one 21-character plain line per stage
// (index 5, beads cleared 5, score 10, open flag 1), each line passed through the save cipher.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct BeadListData1;

namespace persist {

constexpr int kStagesPerFile = 500;
constexpr int kMaxStageFiles = 40;  // names "01" to "40": a set holds at most 20000 stages
constexpr int kStageLineLength = 21;
// A written line is 64 characters and a line end; no file of the format comes near this cap.
constexpr std::size_t kMaxStageFileBytes = static_cast<std::size_t>(kStagesPerFile) * 128;

struct StageListLineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// folder + "/" + stem + NN + ".icfg", NN the two-digit file number from 1.
std::string stageListFilePath(const std::string& folder, const std::string& stem, int fileNumber);
// NN of such a path (1 to kMaxStageFiles), or -1 when the name does not end in NN + ".icfg".
int stageListFileNumber(const std::string& path);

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

// A whole stage-list file as read. A line is refused when it cannot be deciphered or parsed, or
// when its stage index is not the stage of its place in the file (line k of the block starting at
// firstStage holds stage firstStage + k), so duplicated or shuffled lines never count twice.
// Refused lines are skipped and the lines after them read.
struct StageFileContent {
    std::vector<StageListLine> lines;  // the Reset and Full lines read, in file order
    int refusedLines = 0;
    std::string firstFault;  // "line 7: ..." for the first refused line
    bool whole() const { return refusedLines == 0; }
};

// bytes: the file as stored; the block holds stages firstStage .. firstStage + stageCount - 1.
// Lines past the block are refused. Deciphers with the save-line cipher; never throws for
// anything the bytes hold.
StageFileContent readStageListText(std::string_view bytes, int firstStage, int stageCount, bool cipherOn);

}  // namespace persist
