#pragma once
// The layout of the play screen's info card. In the stage modes the star summary row stands
// above it and the card shows two rows (stage, score, best; target and colours). When that row
// is hidden (endless play) the card rises into its place and shows its single row centred, so
// no empty band is left under the header. Only positions, sizes and one caption change.
#include "engine/Component.h"

namespace engine {
class Label;
class SceneObject;
class Sprite;
}  // namespace engine

class PlayInfoLayout : public engine::Component {
public:
    engine::Sprite* Background = nullptr;
    engine::SceneObject* TopRow = nullptr;
    engine::Label* StageCaption = nullptr;
    float stagesY = 0;   // the card's own y below the star row
    float endlessY = 0;  // and when it takes the row's place

    void start() override;
    void update() override;

private:
    void apply(bool endless);
    int shownEndless_ = -1;  // -1 before the first layout
};
