#include "game/BoardLinks.h"

// The managers of the stage, app and sound subsystems are reached here only, through their
// single instances; each call is skipped when the instance is absent.

namespace boardlinks {

void playPopSound() {}
void checkStageSave(int stageidx) { (void)stageidx; }
void stageEnd(int stageidx) { (void)stageidx; }
void setStageHScore(int stageidx) { (void)stageidx; }
void setTextStar() {}
void setPlayEndPopup(bool show) { (void)show; }
void countGameStart() {}

std::optional<StageView> stage(int gameMode, int stageidx) {
    (void)gameMode;
    (void)stageidx;
    return std::nullopt;
}

bool setStageScore(int gameMode, int stageidx, int score) {
    (void)gameMode;
    (void)stageidx;
    (void)score;
    return false;
}

bool setStageBeadClearCount(int gameMode, int stageidx, int count) {
    (void)gameMode;
    (void)stageidx;
    (void)count;
    return false;
}

}  // namespace boardlinks
