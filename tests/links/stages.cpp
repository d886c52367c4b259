// The stages library linked alone (every object of it, with only the libraries below it): the
// stages' calls up answer with the null hooks.
#include <cstdio>

#include "stages/StageHooks.h"

int main() {
    if (stages::StageHookSlot::installed()) {
        std::fprintf(stderr, "stages alone: hooks are installed without the app\n");
        return 1;
    }
    stages::stageHooks().showPlayPanel();
    stages::stageHooks().reportScore();
    return 0;
}
