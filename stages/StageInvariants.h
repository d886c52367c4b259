#pragma once
// The stage records' invariants: every star count is 0 to 3 and each set's star total is the
// recount of its records.
#include <vector>

#include "game/BoardInvariants.h"

namespace stages {

std::vector<game::boardcheck::Violation> checkStageRecords();

}  // namespace stages
