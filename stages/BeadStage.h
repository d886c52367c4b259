#pragma once
// One stage button of the list page: shows a stage's number, best result, stars and lock, and
// starts the stage 0.2 s after an accepted click. Made from the stage-button template and reused
// for every page and both sets.
#include <string>

#include "engine/Component.h"

namespace engine {
class Label;
class Sprite;
class SceneObject;
}  // namespace engine

class BeadStage : public engine::Component {
public:
    // Set by the template.
    engine::Label* LblStage = nullptr;        // stage number (index + 1)
    engine::Label* LblScore = nullptr;        // best result in the set's measure
    engine::Label* LblBeadCount = nullptr;    // the same best result
    engine::SceneObject* SprLock = nullptr;   // shown while the stage is locked
    engine::SceneObject* SprHint = nullptr;   // shown while the best result came with a hint
    engine::SceneObject* SprStar1 = nullptr;  // objects carrying a sprite: "StarOK" / "StarNon"
    engine::SceneObject* SprStar2 = nullptr;
    engine::SceneObject* SprStar3 = nullptr;
    engine::Sprite* SprTile = nullptr;  // the tile; shows a stage without board as unavailable

    // Copies of the record shown.
    bool lockflag = false;
    int savevalue1 = 0;
    int savevalue2 = 0;
    int savevalue3 = 0;
    int stageidx = -1;
    int stagescore = 0;
    int stagebeadclearcount = 0;
    std::string stagedata;

    bool _lockflag() const { return lockflag; }
    int _stageidx() const { return stageidx; }
    int _stagescore() const { return stagescore; }
    int _stagebeadclearcount() const { return stagebeadclearcount; }
    // False for a stage without board text, or one whose text does not fit the board (wrong
    // length, a character that is no digit): it cannot be started.
    bool playable() const;

    // Binds the click of a Button on this object, when the template left it unbound.
    void awake() override;

    // Shows stage stageidx of the current set (S in mode 1, otherwise B).
    void SetDataBeadStage(int stageidx);
    // The click handler: ignored for a locked stage (while locks apply) or a stage without board.
    void BeadStageClick();
    // Starts the stage and shows the play panel; a stage that cannot be laid out leaves the list.
    void RunPlay();
    void RunPlay(int stage);

    static constexpr double kStartDelay = 0.2;
};
