#pragma once
// One bead piece: a component on a copy of the bead template, with the sprite that shows its
// colour. It knows its bead number and colour, keeps a small animation state and animates
// itself with timed routines: a glide (0.2 s), a resize (0.3 s) and the removal shrink.
// When several glides (or resizes) run at once, the one started last decides the position
// (or size) every frame and at the end, because routines resume in start order.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "game/BeadData.h"

namespace engine {
class SceneObject;
class Sprite;
}  // namespace engine

class BaseBead : public engine::Component {
public:
    enum State { EMPTY = 0, IDLE = 1, MOVE = 2, SELECT = 3, MATCH_WAIT = 4, MATCH_END = 5, HINT = 6 };

    using Template = std::function<void(engine::SceneObject&)>;

    static constexpr double kMoveSeconds = 0.2;
    static constexpr double kScaleSeconds = 0.3;
    static inline const engine::Vec2 beadScale{1.0f, 1.0f};
    static inline const engine::Vec2 selectedbeadScale{0.8f, 0.8f};

    Template ScoreTemplate;   // floating score label, one per removed bead
    Template EffectTemplate;  // pop effect, one per removed bead
    BeadData mData;
    State mState = EMPTY;
    bool WorkFlag = false;  // the press handler is running

    void awake() override;

    // Pointer press and release reach the piece through the press handler.
    // A board between games (reset, or waiting for its start) takes none.
    void onPointerDown() override;
    void onPointerUp() override;
    bool takesFocus() const override { return true; }  // the keys and the gamepad play it too

    // Press (true): highlight and search the group; refused while another press is open on the
    // board. Release (false): remove it or recover; nothing when this piece's press is not the
    // one open on the board (it was made on a board reset since).
    void HandlePress(bool isPress);

    // Removes and scores this bead (one bead of the released group).
    void MatchBeadRemoveBaseBead();
    // Pop effect and floating score at the bead, then parks the piece off the board.
    void makeScore();

    // Glide to a local position, ending in the state held when the glide was asked for (or,
    // asked for during another glide, in the state that glide would have restored).
    void Move(int x, int y);
    // The same glide, ending in EMPTY.
    void MoveReSet(int x, int y);
    // Resize towards selectedbeadScale (true) or beadScale (false).
    void SetMatchBead(bool flag);
    // Drawn from the board's state: every animation stops and the piece stands at (x, y) at full
    // size and at rest, or is hidden (size 0, out of view, MATCH_END: free for the refill).
    void StandAt(int x, int y);
    void Park();

    void SetDataIndex(int idx) { mData.idx = idx; }
    // Sets the colour index (9 stores -1) and shows it under the current skin.
    void SetDataColor(int idx);
    // Shows the colour index already held again (after a skin change); nothing for -1.
    void SetDataColor();
    // Sprite name of a colour under the current skin: "A0".."F7", or "A0" for other skins.
    static std::string GetBeadSprName(int idx);

    int ColorIdx() const { return mData.coloridx; }
    // The removal shrink is still running (the piece reaches MATCH_END when it ends).
    bool removalShrinking() const { return isRoutineRunning("matchRoutine"); }
    engine::Vec2 _LocalPosition() const;
    void _LocalPosition(engine::Vec2 p);
    engine::Sprite* sprite() const { return _spr; }

    // The timed routines (started by the operations above).
    engine::Routine moveRoutine(int x, int y, State pre);
    engine::Routine moveRoutine(int x, int y);
    engine::Routine scaleRoutine(engine::Vec2 endVec);
    engine::Routine scaleRoutine(engine::Vec2 endVec, float duration);
    engine::Routine matchRoutine();

private:
    // One frame of a glide begun at t0 from `from`; true once it has reached `to`.
    bool glideStep(engine::Vec2 from, engine::Vec2 to, double t0);
    // One frame of a resize begun at t0 from `from`; true once it has reached `to`.
    bool resizeStep(engine::Vec2 from, engine::Vec2 to, double t0);
    engine::Vec2 currentScale() const;
    void showColour(int idx);
    double now() const;

    engine::Sprite* _spr = nullptr;
    State glideEndState_ = EMPTY;  // the state the newest glide ends in
};
