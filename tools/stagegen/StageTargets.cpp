#include "tools/stagegen/StageTargets.h"

#include <algorithm>
#include <cmath>

namespace stagegen {
namespace {

double lerp(double from, double to, double t) { return from + (to - from) * t; }

int roundDown(double value, int step) { return static_cast<int>(std::floor(value / step)) * step; }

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

}  // namespace stagegen
