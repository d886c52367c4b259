#pragma once
// The clear message of a stage, shown on the play panel: the stage's goal or a tip that fits
// its board, varied from stage to stage.
#include "rules/StageLayouts.h"
#include "tools/stagegen/StageTargets.h"

#include <string>

namespace stagegen {

using rules::Fill;
using rules::Layout;
using rules::Shape;

enum class StageSet { Score, Beads };

struct MessageFacts {
    StageSet set = StageSet::Score;
    Targets targets;
    Layout layout;
    int colours = 0;
    bool solverClears = false;  // the solver's line empties the board
    bool hasGaps = false;       // some bead stands over an empty cell at the start
};

std::string clearMessage(const MessageFacts& facts, rules::SearchRandom& random);

}  // namespace stagegen
