#pragma once
// The look of one stage tile: a locked tile shows a small number above its lock and hides the
// best result and stars; an open tile shows a large number, its best result and the stars. It
// follows the lock that BeadStage shows or hides, so it changes nothing but positions and
// visibility.
#include "engine/Component.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

class StageTileLook : public engine::Component {
public:
    engine::SceneObject* Lock = nullptr;
    engine::Label* Number = nullptr;
    engine::SceneObject* Results = nullptr;  // best result and stars, shown on an open tile

    void start() override;
    void update() override;

private:
    void apply(bool locked);
    int shownLocked_ = -1;  // -1 before the first layout
};
