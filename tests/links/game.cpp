// The game library linked alone (every object of it, with only the libraries below it): the
// board's calls up answer with the null hooks, and the stage records it reads lie below it.
#include <cstdio>

#include "game/BoardHooks.h"
#include "game/BoardRecords.h"
#include "game/ClsData.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "game alone: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    if (game::BoardHookSlot::installed()) return fail("hooks are installed without the app");
    game::BoardHooks& hooks = game::boardHooks();
    hooks.playPopSound();
    hooks.checkStageSave(0);
    hooks.stageEnd(0);
    hooks.setStageHScore(0);
    hooks.setTextStar();
    hooks.setPlayEndPopup(true);
    hooks.countGameStart();

    if (!game::boardrecords::setStageScore(gamemode::kStageS, 3, 1234)) return fail("no record for stage S 3");
    if (!game::boardrecords::setStageBeadClearCount(gamemode::kStageB, 3, 56)) return fail("no record for stage B 3");
    const auto s = game::boardrecords::stage(gamemode::kStageS, 3);
    const auto b = game::boardrecords::stage(gamemode::kStageB, 3);
    if (!s || s->score != 1234 || !b || b->beadclearcount != 56 || b->score != 0)
        return fail("the records do not hold what was stored");
    if (game::boardrecords::stage(gamemode::kEndless, 3) || game::boardrecords::stage(gamemode::kStageS, -1))
        return fail("a record outside the stage sets");
    return 0;
}
