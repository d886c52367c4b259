#pragma once
// The lines of play of the stage bests: the evidence a stage's best result is posted with, kept
// beside the stage-list files (whose format stays as it is) in one file per set, one cipher line
// per stage that has a line: the 4-digit stage index, a space and the line (rules/PlayLine.h).
// A line is taken back only when its replay on the stage's board reaches exactly the stored best,
// so a damaged or stale line is dropped, never posted.
#include <string>

#include "stages/StageSet.h"

namespace stages {

// What the replay of a line on a stage reaches; nullopt-like -1 score when it is not a line of it.
struct LineFigures {
    int score = -1;
    int beadsCleared = -1;
    bool valid() const { return score >= 0; }
};
LineFigures figuresOf(const BeadListData1& stage, const std::string& line);

// Whether the record's line reaches its best by the set's measure.
bool lineProvesBest(const StageSet& set, const BeadListData1& stage);

std::string stageLinesPath(bool setS);
// Writes the set's lines whole; logs under label and returns false on failure.
bool saveStageLines(bool setS, const std::string& label);
// Reads the set's lines into the records (after the stage files and definitions are read); a line
// that does not prove its stage's best is dropped. Returns the number taken.
int loadStageLines(bool setS);

}  // namespace stages
