#pragma once
// The board's calls into the other subsystems' managers and the stage tables. Each call goes
// through the manager's single instance and does nothing when it is absent (subsystem tests
// build partial scenes).
#include <optional>
#include <string>

namespace boardlinks {

void playPopSound();                 // SoundMgr::PlayZorbel
void checkStageSave(int stageidx);   // BeadListMgr::CheckStageSave
void stageEnd(int stageidx);         // BeadListMgr::StageEnd
void setStageHScore(int stageidx);   // BeadListMgr::SetStageHScore
void setTextStar();                  // GameInfo2::SetTextStar
void setPlayEndPopup(bool show);     // PopUPMgr::SetSprPlayEnd
void countGameStart();               // PopUPMgr::ADCheck

// The stage record of a set (mode 1: "S", mode 2: "B"), as the board reads and writes it.
struct StageView {
    std::optional<std::string> beaddata;  // nullopt while the stage is undefined
    int score = 0;
    int beadclearcount = 0;
    int savekind = 0;
};
// nullopt when the set has no such stage.
std::optional<StageView> stage(int gameMode, int stageidx);
// Stores the best score / best bead count in the record; false when there is none.
bool setStageScore(int gameMode, int stageidx, int score);
bool setStageBeadClearCount(int gameMode, int stageidx, int count);

}  // namespace boardlinks
