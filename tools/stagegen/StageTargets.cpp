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

namespace {

// Where `progress` lies between the anchors: 0 at the first block's middle, 1 at the last's.
double between(const TargetCurve& curve, double progress) {
    const double span = curve.lastAt - curve.firstAt;
    return span > 0 ? (progress - curve.firstAt) / span : progress;
}

}  // namespace

double TargetCurve::oneStarShare(double progress) const {
    // Past the last block's middle the line runs on down, but never below three stars.
    return std::clamp(lerp(oneStarFirst, oneStarLast, between(*this, progress)), threeStarShare(progress), 1.0);
}

double TargetCurve::threeStarShare(double progress) const {
    // The fall ends at the middle of the set, counted on the same anchors.
    const double toMiddle = std::clamp(2 * between(*this, progress), -1.0, 1.0);
    return std::clamp(lerp(threeStarFirst, threeStarMiddle, toMiddle), 0.0, 1.0);
}

double TargetCurve::twoStarShare(double progress) const {
    return std::sqrt(oneStarShare(progress) * threeStarShare(progress));
}

double TargetCurve::bestShare(double progress) const {
    const double full = bestFullAt > 0 ? std::clamp(progress, 0.0, 1.0) / bestFullAt : 1.0;
    return lerp(bestShareFirst, bestShareLast, std::min(1.0, full));
}

void TargetCurve::anchorOnBlocks(int count, int blockSize) {
    if (count < 2 || blockSize < 1) return;
    const int last = count - 1;
    const int firstBlockEnd = std::min(blockSize, count) - 1;
    const int lastBlockStart = last / blockSize * blockSize;
    firstAt = 0.5 * firstBlockEnd / last;
    lastAt = 0.5 * (lastBlockStart + last) / last;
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
    const auto k =
        static_cast<std::size_t>(std::ceil(shareBelow(share, games) * static_cast<double>(singleGames.size()) - 1e-9));
    if (k == 0) return singleGames.front();
    return singleGames[std::min(k, singleGames.size()) - 1] + 1;
}

int randomReachAtLeast(std::vector<int> singleGames, double share, int games) {
    if (singleGames.empty()) return 0;
    std::sort(singleGames.begin(), singleGames.end());
    const auto k =
        static_cast<std::size_t>(std::floor(shareBelow(share, games) * static_cast<double>(singleGames.size()) + 1e-9));
    return singleGames[std::min(k, singleGames.size() - 1)];
}

int randomReachClosest(std::vector<int> singleGames, double share, int step, int games) {
    if (singleGames.empty()) return 0;
    std::sort(singleGames.begin(), singleGames.end());
    const double n = static_cast<double>(singleGames.size());
    // The chance that the best of `games` reaches a bar: 1 - (share of single games below it)^games.
    const auto reach = [&](int bar) {
        const auto below = std::lower_bound(singleGames.begin(), singleGames.end(), bar) - singleGames.begin();
        return 1.0 - std::pow(static_cast<double>(below) / n, std::max(1, games));
    };
    // The chance changes only where a bar passes a game's value, so the bars just at or above
    // each value (and one below them all) are every choice there is.
    int chosen = roundDown(singleGames.front(), step);
    double miss = std::abs(reach(chosen) - share);
    for (auto value = singleGames.begin(); value != singleGames.end();
         value = std::upper_bound(value, singleGames.end(), *value)) {
        for (const int bar : {roundUp(*value, step), roundUp(*value + 1, step)}) {
            const double off = std::abs(reach(bar) - share);
            if (off < miss - 1e-12) {
                chosen = bar;
                miss = off;
            }
        }
    }
    return chosen;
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
    out.targets.two =
        std::min(out.targets.three,
                 std::max(floor, randomReachClosest(measure.randomGames, curve.twoStarShare(progress), step)));
    out.targets.one = std::min(
        out.targets.two, std::max(floor, randomReachClosest(measure.randomGames, curve.oneStarShare(progress), step)));
    return out;
}

}  // namespace stagegen
