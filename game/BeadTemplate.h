#pragma once
// Template factories of the board: the bead piece (a pressable sprite with its BaseBead), the
// floating score and the pop effect, and the board object that carries BeadMgr.
#include <functional>
#include <string>

namespace engine {
class SceneObject;
}
class BeadMgr;

namespace game::beadtemplate {

using Template = std::function<void(engine::SceneObject&)>;

inline constexpr float kBeadSize = 72.0f;

// A sprite named by the skin scheme, a raycast target, and a BaseBead that copies the given
// score and effect templates when the bead is removed.
Template makeBeadTemplate(Template scoreTemplate, Template effectTemplate);
// A label with two sprites behind it and a ScoreShow.
Template makeScoreTemplate();
// A "Pop" sprite with a ParticleShow (each piece tints its copy in its own colour).
Template makeEffectTemplate();

// A board object under parent with BeadMgr (10 x 10) set up with the three templates.
BeadMgr& addBoard(engine::SceneObject& parent, const std::string& name = "Board");

}  // namespace game::beadtemplate
