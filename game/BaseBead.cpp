#include "game/BaseBead.h"

#include <string>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/BlockColor.h"
#include "game/ClsData.h"
#include "game/Colors.h"

namespace {

constexpr float kParkedPosition = 1500.0f;  // outside the visible board
const char* const kSkinLetters = "ABCDEF";

}  // namespace

void BaseBead::awake() {
    // Taken at creation rather than at the first frame, so a game started in the frame that
    // created the pieces is not undone by a later start.
    WorkFlag = false;
    _spr = object().getComponent<engine::Sprite>();
    mData = BeadData{};
}

double BaseBead::now() const { return scene().clock().time(); }

void BaseBead::onPointerDown() {
    if (BeadMgr::instance == nullptr || BeadMgr::instance->acceptsPlayerInput()) HandlePress(true);
}

void BaseBead::onPointerUp() {
    if (BeadMgr::instance == nullptr || BeadMgr::instance->acceptsPlayerInput()) HandlePress(false);
}

void BaseBead::HandlePress(bool isPress) {
    if (WorkFlag) return;
    BeadMgr* board = BeadMgr::instance;
    // One press at a time: a second one (a key or a script while a pointer holds a bead) would
    // add its group to the one highlighted, and the release would remove both as one move.
    if (isPress && board != nullptr && board->pressedBead() >= 0) return;
    WorkFlag = true;
    if (isPress) {
        SetMatchBead(true);
        if (board != nullptr) board->FindSameBead(mData.idx, mData.coloridx);
    } else if (board != nullptr) {
        board->MatchBeadRemoveBeadMgr(mData.idx);
    }
    WorkFlag = false;
}

void BaseBead::MatchBeadRemoveBaseBead() {
    // A glide still running would carry the removed piece back onto the board, where its shrink
    // would cover the bead standing there.
    stopRoutine("moveRoutine");
    if (!ClsData::G_Autoflag) makeScore();
    startRoutine("matchRoutine", matchRoutine());
    if (ClsData::G_GameMode == gamemode::kEndless)
        ClsData::G_EndlessCurrScore += ClsData::G_BeadPerScore;
    else
        ClsData::G_CurrScore += ClsData::G_BeadPerScore;
    ClsData::G_CurrBeadClearCount += 1;
}

void BaseBead::makeScore() {
    engine::SceneObject* board = object().parent();
    if (board != nullptr) {
        const engine::Vec3 at = object().worldPosition();
        if (EffectTemplate) {
            engine::SceneObject& effect = scene().instantiate(EffectTemplate, *board, "Effect");
            effect.setWorldPosition(at);
            effect.setLocalScale(1, 1, 1);
            effect.setLocalRotation({-90, 0, 0});
        }
        if (ScoreTemplate) {
            engine::SceneObject& score =
                scene().instantiate(ScoreTemplate, *board, std::to_string(ClsData::G_BeadPerScore));
            score.setWorldPosition(at);
            score.setLocalScale(1, 1, 1);
        }
    }
    _LocalPosition({kParkedPosition, kParkedPosition});
}

void BaseBead::Move(int x, int y) {
    // A glide asked for while another one runs takes over the state that one will restore:
    // taking MOVE itself would leave the piece in MOVE for good once both have ended.
    const bool gliding = mState == MOVE && isRoutineRunning("moveRoutine");
    const State pre = gliding ? glideEndState_ : mState;
    glideEndState_ = pre;
    startRoutine("moveRoutine", moveRoutine(x, y, pre));
}

void BaseBead::MoveReSet(int x, int y) {
    glideEndState_ = EMPTY;
    startRoutine("moveRoutine", moveRoutine(x, y));
}

void BaseBead::SetMatchBead(bool flag) {
    startRoutine("scaleRoutine", scaleRoutine(flag ? selectedbeadScale : beadScale, static_cast<float>(kScaleSeconds)));
}

void BaseBead::StandAt(int x, int y) {
    stopAllRoutines();
    _LocalPosition({static_cast<float>(x), static_cast<float>(y)});
    const engine::Vec3 old = object().localScale();
    object().setLocalScale(beadScale.x, beadScale.y, old.z);
    mState = IDLE;
    glideEndState_ = IDLE;
}

void BaseBead::Park() {
    stopAllRoutines();
    _LocalPosition({kParkedPosition, kParkedPosition});
    const engine::Vec3 old = object().localScale();
    object().setLocalScale(0, 0, old.z);
    mState = MATCH_END;
    glideEndState_ = MATCH_END;
}

void BaseBead::SetDataColor(int idx) {
    mData.coloridx = idx == kEmptyCell ? -1 : idx;
    showColour(idx);
}

void BaseBead::SetDataColor() {
    const int idx = mData.coloridx;
    if (idx > BLACK || idx == -1) return;
    showColour(idx);
}

void BaseBead::showColour(int idx) {
    if (_spr == nullptr) return;
    BlockColor* table = BlockColor::GetInstance(&scene());
    auto colour = [table](int i) { return table != nullptr ? table->GetColor(i) : BlockColor::defaultColor(i); };
    if (ClsData::G_Skin != 0) {
        if (idx < BLACK) {
            _spr->tint = colour(kEmptyCell);
            _spr->spriteName = GetBeadSprName(idx);
        } else {
            _spr->tint = colour(idx);
        }
        return;
    }
    // Skin 0 tints one ball; the beads of the eight colours carry their symbols on it too.
    _spr->spriteName = idx >= 0 && idx < BLACK ? "White" + std::to_string(idx) : "White";
    _spr->tint = colour(idx);
}

std::string BaseBead::GetBeadSprName(int idx) {
    const int skin = ClsData::G_Skin;
    if (skin < 1 || skin > 6) return "A0";
    return std::string(1, kSkinLetters[skin - 1]) + std::to_string(idx);
}

engine::Vec2 BaseBead::_LocalPosition() const { return object().localPosition().xy(); }

void BaseBead::_LocalPosition(engine::Vec2 p) {
    const engine::Vec3 old = object().localPosition();
    object().setLocalPosition(p.x, p.y, old.z);
}

engine::Vec2 BaseBead::currentScale() const { return object().localScale().xy(); }

bool BaseBead::glideStep(engine::Vec2 from, engine::Vec2 to, double t0) {
    const double elapsed = now() - t0;
    if (elapsed <= kMoveSeconds) {
        _LocalPosition(engine::lerp(from, to, static_cast<float>(elapsed / kMoveSeconds)));
        return false;
    }
    _LocalPosition(to);
    return true;
}

bool BaseBead::resizeStep(engine::Vec2 from, engine::Vec2 to, double t0) {
    const double elapsed = now() - t0;
    const engine::Vec2 size =
        elapsed <= kScaleSeconds ? engine::lerp(from, to, static_cast<float>(elapsed / kScaleSeconds)) : to;
    const engine::Vec3 old = object().localScale();
    object().setLocalScale(size.x, size.y, old.z);
    return elapsed > kScaleSeconds;
}

engine::Routine BaseBead::moveRoutine(int x, int y, State pre) {
    const engine::Vec2 from = _LocalPosition();
    const engine::Vec2 to{static_cast<float>(x), static_cast<float>(y)};
    const double t0 = now();
    mState = MOVE;
    while (!glideStep(from, to, t0)) co_await engine::nextFrame();
    mState = pre;
}

engine::Routine BaseBead::moveRoutine(int x, int y) {
    const engine::Vec2 from = _LocalPosition();
    const engine::Vec2 to{static_cast<float>(x), static_cast<float>(y)};
    const double t0 = now();
    mState = MOVE;
    while (!glideStep(from, to, t0)) co_await engine::nextFrame();
    mState = EMPTY;
}

engine::Routine BaseBead::scaleRoutine(engine::Vec2 endVec) {
    const engine::Vec2 from = currentScale();
    const double t0 = now();
    while (!resizeStep(from, endVec, t0)) co_await engine::nextFrame();
}

engine::Routine BaseBead::scaleRoutine(engine::Vec2 endVec, float duration) {
    (void)duration;  // every resize takes kScaleSeconds
    return scaleRoutine(endVec);
}

engine::Routine BaseBead::matchRoutine() {
    // The shrink is a resize to nothing; running it here (rather than waiting on a separate
    // routine) marks the piece free in the very frame the shrink ends. Its place among the
    // other resizes is its start, as for any resize.
    const engine::Vec2 from = currentScale();
    const double t0 = now();
    while (!resizeStep(from, {0, 0}, t0)) co_await engine::nextFrame();
    mState = MATCH_END;
}
