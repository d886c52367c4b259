#pragma once
// The three star thresholds of a stage, from what play reaches on its board: the mean of
// random games (a stand-in for a casual player) and the best line the solver found. Early
// stages ask for less than a casual player makes; later ones ask for most of the solver's best.
namespace stagegen {

struct Targets {
    int one = 0;    // SaveValue: one star, and the pass mark
    int two = 0;    // SaveValue2
    int three = 0;  // SaveValue3, never above the solver's best
};

struct PlayFigures {
    double casual = 0;  // mean value of random games
    int best = 0;       // the solver's best line
};

// `difficulty` runs from 0 (gentlest) to 1 (hardest); `step` is the rounding of the thresholds
// (5 for scores, 1 for bead counts) and `floor` the least one-star threshold.
Targets targetsFor(const PlayFigures& play, double difficulty, int step, int floor);

}  // namespace stagegen
