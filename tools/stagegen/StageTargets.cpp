#include "tools/stagegen/StageTargets.h"

#include <algorithm>
#include <cmath>

namespace stagegen {
namespace {

double lerp(double from, double to, double t) { return from + (to - from) * t; }

int roundDown(double value, int step) { return static_cast<int>(std::floor(value / step)) * step; }

int roundUp(double value, int step) { return static_cast<int>(std::ceil(value / step - 1e-9)) * step; }

}  // namespace

Targets targetsFor(const PlayFigures& play, double difficulty, int step, int floor) {
    const double t = std::clamp(difficulty, 0.0, 1.0);
    // Thresholds are placed between a base below casual play and the solver's best.
    const double base = std::min(0.75 * play.casual, static_cast<double>(play.best));
    const double span = play.best - base;
    const double one = base + lerp(0.05, 0.72, t) * span;
    const double two = base + lerp(0.45, 0.88, t) * span;
    const double three = base + lerp(0.80, 1.00, t) * span;

    Targets targets;
    targets.three = std::min(play.best, roundDown(three + 1e-9, step));
    targets.two = std::min(targets.three, roundDown(two, step));
    targets.one = std::min(targets.two, std::max(std::min(floor, targets.two), roundDown(one, step)));
    return targets;
}

double TargetCurve::oneStarShare(double progress) const {
    return oneStarFirst + (oneStarLast - oneStarFirst) * std::clamp(progress, 0.0, 1.0);
}

double TargetCurve::threeStarShare(double progress) const {
    const double half = std::clamp(progress * 2, 0.0, 1.0);
    return threeStarFirst + (threeStarMiddle - threeStarFirst) * half;
}

double TargetCurve::twoStarShare(double progress) const {
    return std::sqrt(oneStarShare(progress) * threeStarShare(progress));
}

double TargetCurve::bestShare(double progress) const {
    return bestShareFirst + (bestShareLast - bestShareFirst) * std::clamp(progress, 0.0, 1.0);
}

namespace {

// The best of `games` reaches v with probability 1 - F(v)^games, F(v) the share of single games
// below v: it reaches v with a probability of at most `share` when at least this share of the
// single games lie below v.
double shareBelow(double share, int games) {
    return std::pow(1.0 - std::clamp(share, 0.0, 1.0), 1.0 / std::max(1, games));
}

}  // namespace

int randomReachAtMost(std::vector<int> singleGames, double share, int games) {
    if (singleGames.empty()) return 0;
    std::sort(singleGames.begin(), singleGames.end());
    const auto k = static_cast<std::size_t>(
        std::ceil(shareBelow(share, games) * static_cast<double>(singleGames.size()) - 1e-9));
    if (k == 0) return singleGames.front();
    return singleGames[std::min(k, singleGames.size()) - 1] + 1;
}

int randomReachAtLeast(std::vector<int> singleGames, double share, int games) {
    if (singleGames.empty()) return 0;
    std::sort(singleGames.begin(), singleGames.end());
    const auto k = static_cast<std::size_t>(
        std::floor(shareBelow(share, games) * static_cast<double>(singleGames.size()) + 1e-9));
    return singleGames[std::min(k, singleGames.size() - 1)];
}

CurveTargets curveTargetsFor(const StageMeasure& measure, const TargetCurve& curve, double progress, int step,
                             int floor) {
    const int best = roundDown(measure.best, step);
    const int randomThree = roundUp(randomReachAtMost(measure.randomGames, curve.threeStarShare(progress)), step);
    const int greedyThree = progress > curve.greedyFreeUntil ? roundUp(measure.greedy + 1, step) : 0;
    const int bestThree = roundUp(curve.bestShare(progress) * measure.best, step);

    CurveTargets out;
    const int wanted = std::max({randomThree, greedyThree, bestThree});
    out.reachedCurve = std::max(randomThree, greedyThree) <= best;
    out.targets.three = std::min(best, wanted);
    out.targets.two = std::min(out.targets.three,
                               std::max(floor, roundDown(randomReachAtLeast(measure.randomGames, curve.twoStarShare(progress)), step)));
    out.targets.one = std::min(out.targets.two,
                               std::max(floor, roundDown(randomReachAtLeast(measure.randomGames, curve.oneStarShare(progress)), step)));
    return out;
}

}  // namespace stagegen
