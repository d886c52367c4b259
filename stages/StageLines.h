#pragma once
// The lines of play of the stage bests: the evidence a stage's best result is posted with, kept
// beside the stage-list files (whose format stays as it is) in one file per set, one cipher line
// per stage that has a line: the 4-digit stage index, a space and the line (rules/PlayLine.h).
// A line is taken back only when its replay on the stage's board reaches exactly the stored best,
// so a damaged or stale line is dropped, never posted.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "stages/StageSet.h"

namespace stages {

// What the replay of a line on a stage reaches; nullopt-like -1 score when it is not a line of it.
struct LineFigures {
    int score = -1;
    int beadsCleared = -1;
    bool valid() const { return score >= 0; }
};
LineFigures figuresOf(const BeadListData1& stage, const std::string& line);

// Whether the line reaches best by the set's measure on the stage's board.
bool lineReaches(const StageSet& set, const BeadListData1& stage, const std::string& line, int best);
// Whether the record's line reaches its best by the set's measure.
bool lineProvesBest(const StageSet& set, const BeadListData1& stage);

std::string stageLinesPath(bool setS);
// The lines file's content for one line per stage (stage i's at place i, "" for none).
std::string stageLinesText(const std::vector<std::string>& lines);
// Writes the set's lines whole; logs under label and returns false on failure.
bool saveStageLines(bool setS, const std::string& label);
// A lines file is a line per stage, enciphered, with room.
inline constexpr std::size_t kMaxLinesFileBytes = 4u << 20;

// The lines of a lines file's text as they stand (not yet checked against any best): stage index
// and line, the later line of a stage last; lines that do not decipher or name no stage of a set
// of stageCount are counted as dropped.
struct StageLinesRead {
    std::vector<std::pair<int, std::string>> lines;
    int dropped = 0;
};
StageLinesRead readStageLines(const std::string& text, int stageCount);

// Reads the set's lines into the records (after the stage files and definitions are read); a line
// that does not prove its stage's best is dropped. Returns the number taken.
int loadStageLines(bool setS);

}  // namespace stages
