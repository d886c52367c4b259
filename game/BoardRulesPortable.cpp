// The game's own code is built without BMI2, so its view of the board rules (the invariant checks
// compare the board with them) is PortableBoardRules. When the rules library itself is built
// for BMI2 it holds only the bit-gather one; this file gives the game the other, compiled, like the
// rest of the game, for any x86-64.
#include "rules/BoardRules.h"

#if defined(LUMEN_RULES_BMI2)
template class rules::BasicBoardRules<10, 10, rules::Gravity::Portable>;
#endif
