#pragma once
// The play panel texts: player name, page counter, stage number, best result, target with its
// stars, clear message, colour swatches, and the star totals with the endless best. Every widget
// is set by the scene; an operation skips a widget the scene did not supply.
#include <array>
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/SingleInstance.h"

namespace engine {
class Label;
class Sprite;
class SceneObject;
}  // namespace engine

class GameInfo2 : public engine::Component, public engine::SingleInstance<GameInfo2> {
public:
    // Widgets, set by the scene.
    engine::Label* LblHScore = nullptr;           // best result of the stage, or the endless best
    engine::Label* LblHBeadClear = nullptr;       // emptied when no stage is current
    engine::Label* LblTotscore = nullptr;         // star total of the current set
    engine::Label* LblTotBeadClear = nullptr;     // not written
    engine::Label* LblPageInfo = nullptr;         // page / pages
    engine::Label* LblStageInfo = nullptr;        // stage number or "Endless"
    engine::Label* LblColorCount = nullptr;       // not written
    engine::Label* LblClearMsg = nullptr;         // the stage's clear message
    engine::Label* LblSaveKind = nullptr;         // "Score" or "Bubble"
    engine::Label* LblSaveValue = nullptr;        // next target, "Clear" or "Endless"
    engine::SceneObject* SprStageSave = nullptr;  // group of the target and its stars
    engine::Sprite* SprSSS1 = nullptr;            // target stars
    engine::Sprite* SprSSS2 = nullptr;
    engine::Sprite* SprSSS3 = nullptr;
    std::array<engine::Label*, 3> LblTargets{};  // the one-, two- and three-star targets of the stage
    engine::Sprite* SprC00 = nullptr;            // colour swatches
    engine::Sprite* SprC01 = nullptr;
    engine::Sprite* SprC02 = nullptr;
    engine::Sprite* SprC03 = nullptr;
    engine::Sprite* SprC04 = nullptr;
    engine::Sprite* SprC05 = nullptr;
    engine::Sprite* SprC06 = nullptr;
    engine::Sprite* SprC07 = nullptr;
    engine::Label* LblUserID = nullptr;         // the header's account name (written by the app's header)
    engine::Sprite* SprScoreImg = nullptr;      // "SprScoreImg1" (score) or "SprScoreImg2" (beads)
    engine::Label* SprMode1LblScore = nullptr;  // S star total
    engine::Label* SprMode2LblScore = nullptr;  // B star total
    engine::Label* SprMode3LblScore = nullptr;  // endless best

    int StageValue = 0;  // best result of the current stage in its set's measure

    void awake() override;
    void start() override;

    void SetText();
    void SetTextSS();
    void SetTextSB();
    void SetTextStar();
    void SetColor();
    void SetColorDisable();
    void SetColorEnable(int ccnt);

    // Swatch i (0 to 7), or nullptr.
    engine::Sprite* swatch(int i) const;

private:
    void setTextStageTargets(bool setS);
    void setTextDaily();
};
