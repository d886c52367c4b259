#pragma once
// The stage-definition file of a set (UTF-8 with a byte-order mark, root "BeadList", one
// element per stage) and the solutions file that keeps the line reaching each three-star
// threshold.
#include "rules/StageSolver.h"

#include <string>
#include <string_view>
#include <vector>

namespace stagegen {

struct StageEntry {
    int idx = 0;
    int colourCount = 0;
    int saveKind = 1;  // 1: thresholds are scores, 2: beads cleared
    int saveValue = 0, saveValue2 = 0, saveValue3 = 0;
    std::string beadData;
    std::string clearFlag;
    int bestValue = 0;                        // what the stored line reaches
    std::vector<rules::SolvedMove> solution;  // the solver's line
    std::string description;                  // shape and fill, for the solutions file
};

// Text escaped for a double-quoted XML attribute value.
std::string escapeAttribute(std::string_view text);

std::string stageFileText(const std::vector<StageEntry>& stages);

// One line per stage: idx, the value the line reaches, the board's description, then the
// presses as col,row (row 0 at the bottom, as the board numbers them when pressed).
std::string solutionsText(const std::vector<StageEntry>& stages, std::string_view title);

}  // namespace stagegen
