#pragma once
// The hint: marks the group the solver would press next on the board as it stands, for the goal
// of the game (score in the S set and the endless game, beads cleared in the B set). The mark
// belongs to the board it was asked on: any change of the board (a move, an undo, a start) takes
// it away. A hint asked for in a game makes that game a helped one (BeadMgr::HintUsed).
//
// The advice comes from rules/PlayAdvisor: a search under a fixed effort budget, so the same
// board gives the same hint on every machine.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class Sprite;
}
namespace rules {
class PlayAdvisor;
}
class BeadMgr;

class BoardHint : public engine::Component {
public:
    BoardHint();
    ~BoardHint() override;

    void start() override;
    void update() override;

    // Marks the next group of the best line known; false (and nothing marked) when the board
    // takes no press now or has no group left.
    bool Show();
    // The next press of the best line known from the board as it stands, without marking it
    // (the solver's own play, also on a board the solver is showing a line on); {-1, -1} when
    // there is none.
    std::pair<int, int> NextPress();
    // What the best line from a stage's start layout (digits) is worth for the current mode's
    // goal; the advisor keeps that line, so a game that follows NextPress from that start ends
    // with at least this much.
    int LineValueFromStart(const std::string& digits);
    bool shown() const { return !markedLayout_.empty(); }
    // The cells marked, by cell index (empty when no hint is shown).
    const std::vector<int>& markedCells() const { return markedCells_; }

private:
    void hide();
    BeadMgr* board() const;
    rules::PlayAdvisor& advisor();

    std::unique_ptr<rules::PlayAdvisor> advisor_;
    int advisorGoal_ = -1;      // the goal the advisor was made for
    std::string markedLayout_;  // the board the mark was made on, as digits; empty: no mark
    std::vector<int> markedCells_;
    std::vector<engine::Sprite*> rings_;  // one per cell, shown over the marked beads
    double shownAt_ = 0;
};
