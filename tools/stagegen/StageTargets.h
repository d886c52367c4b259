#pragma once
// The three star thresholds of a stage, from what play reaches on its board: the mean of
// random games (a stand-in for a casual player) and the best line the solver found. Early
// stages ask for less than a casual player makes; later ones ask for most of the solver's best.
// The shipped sets are re-targeted on a measured curve instead (curveTargetsFor).
#include <vector>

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

// The target curve: what share of the stages each reference player should earn stars on, as
// the set goes on (`progress` 0 at the first stage, 1 at the last). Random play means the best
// of eight random games; the thresholds are placed on each stage's own measured play so that
// the shares follow the curve smoothly, whatever the board.
struct TargetCurve {
    double oneStarFirst = 0.95;      // random play reaches one star on this share of the first block ...
    double oneStarLast = 0.10;       // ... falling in a straight line to this share of the last block
    double threeStarFirst = 0.12;    // random play reaches three stars on this share of the first block ...
    double threeStarMiddle = 0.005;  // ... falling to this share at the middle, and staying there
    double bestShareFirst = 0.80;    // three stars ask at least this share of the best line at the start ...
    double bestShareLast = 1.00;     // ... rising to this share at `bestFullAt`, and staying there
    double bestFullAt = 0.5;
    double greedyFreeUntil = 0;  // greedy play must fall short of three stars past this progress
    // Where the shares of the first and last block hold: the middles of those blocks, so that a
    // block's mean meets the share named for it. The line runs on beyond them, within [0, 1].
    double firstAt = 0;
    double lastAt = 1;

    double oneStarShare(double progress) const;
    double threeStarShare(double progress) const;
    double twoStarShare(double progress) const;  // between the two, geometrically
    double bestShare(double progress) const;

    // The middles of the first and the last block of `blockSize` stages in a set of `count`.
    void anchorOnBlocks(int count, int blockSize);
};

// What was measured on one stage: many single random games, the greedy line and the stored
// best line (the line that must reach three stars).
struct StageMeasure {
    std::vector<int> randomGames;  // values of single random games, in any order
    int greedy = 0;
    int best = 0;
};

// From the measured single games: the least value that the best of `games` random games
// reaches with a probability of at most `share` (a bar they rarely clear), and the largest value
// they reach with a probability of at least `share` (a bar they mostly clear).
int randomReachAtMost(std::vector<int> singleGames, double share, int games = 8);
int randomReachAtLeast(std::vector<int> singleGames, double share, int games = 8);

// The multiple of `step` that the best of `games` random games reaches with the probability
// closest to `share`: a bar that a block of stages clears on about that share, in the mean,
// however the single values bunch up (bead counts) or fall between the steps (scores).
int randomReachClosest(std::vector<int> singleGames, double share, int step, int games = 8);

// Thresholds on the curve; three stars never above the best line. `reachedCurve` is false
// when the best line is too low to keep random or greedy play below three stars.
struct CurveTargets {
    Targets targets;
    bool reachedCurve = true;
};
CurveTargets curveTargetsFor(const StageMeasure& measure, const TargetCurve& curve, double progress, int step,
                             int floor);

}  // namespace stagegen
