#pragma once
// "Show me": after a stage ends short of three stars, the end pop-up offers to watch the solver
// play the stage from its start to three stars. The offer is made only where the solver's line
// from the start (the hint's advisor, BoardHint) reaches the three-star target, and the
// solver then plays by that advisor, which never ends below the line it started from. The board
// shows the line as a demonstration (BeadMgr::Demonstrating): no result, star, history or pop-up
// comes of it. The player stops it at any time, or takes the stage again once it is done.
#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class Label;
class SceneObject;
class Sprite;
}  // namespace engine

class BoardHint;

class ShowMePlayer : public engine::Component {
public:
    static constexpr double kMoveSeconds = 0.5;

    BoardHint* Hint = nullptr;              // whose advisor plays the line
    engine::SceneObject* Offer = nullptr;   // the end pop-up's "Show me" button
    engine::SceneObject* Bar = nullptr;     // over the board while the solver plays
    engine::Label* Caption = nullptr;       // on the bar: playing, or done
    engine::Label* StopCaption = nullptr;   // the bar's button: "Stop", or "Your turn" when done
    engine::Sprite* StopIcon = nullptr;     // and its icon
    engine::Label* ClearMessage = nullptr;  // the stage's message, where the bar stands

    void update() override;
    // Starts the solver's line from the stage's start (only while it is offered).
    void ShowMe();
    // Ends the demonstration, if one runs; true when one did.
    bool Stop();
    bool offered() const { return offer_; }
    bool finished() const { return finished_; }

private:
    engine::Routine IEShowMe();
    // The game just ended short of three stars, and the solver's line from the start reaches them.
    bool worthOffering();

    int evaluatedGame_ = -1;  // the board's game number the offer was decided for
    bool offer_ = false;
    bool finished_ = false;
};
