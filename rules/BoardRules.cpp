#include "rules/BoardRules.h"

namespace rules {

// The game's board and the 15 x 15 board of the classic benchmark sets are built once here.
template class BasicBoardRules<10, 10, kRulesGravity>;
template class BasicBoardRules<15, 15, kRulesGravity>;

}  // namespace rules
