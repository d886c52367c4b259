#pragma once
// The stage record of a set (gamemode::kStageS: "S", gamemode::kStageB: "B"), as the board reads
// and writes it. No other mode has stage records.
#include <optional>
#include <string>

namespace game::boardrecords {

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

}  // namespace game::boardrecords
