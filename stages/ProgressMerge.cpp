#include "stages/ProgressMerge.h"

#include <algorithm>
#include <tuple>

namespace stages {

StageRecord mergeStage(const StageRecord& a, const StageRecord& b, StageMeasure measure) {
    const auto evidence = [measure](const StageRecord& r) { return std::tuple(r.*measure, !r.line.empty(), r.line); };
    const std::string& line = evidence(a) >= evidence(b) ? a.line : b.line;
    return StageRecord{std::max(a.score, b.score), std::max(a.beadclearcount, b.beadclearcount), a.open || b.open,
                       line};
}

std::vector<StageRecord> mergeStages(const std::vector<StageRecord>& a, const std::vector<StageRecord>& b,
                                     StageMeasure measure) {
    const std::vector<StageRecord>& longer = a.size() >= b.size() ? a : b;
    const std::vector<StageRecord>& shorter = a.size() >= b.size() ? b : a;
    std::vector<StageRecord> merged = longer;
    for (std::size_t i = 0; i < shorter.size(); ++i) merged[i] = mergeStage(merged[i], shorter[i], measure);
    return merged;
}

SettingsCopy newerSettings(const SettingsCopy& a, const SettingsCopy& b) {
    // A copy without settings never wins over one with them.
    if (a.line.empty() != b.line.empty()) return a.line.empty() ? b : a;
    return std::tie(a.changedMs, a.line) >= std::tie(b.changedMs, b.line) ? a : b;
}

Progress mergeProgress(const Progress& a, const Progress& b) {
    Progress merged;
    merged.stagesS = mergeStages(a.stagesS, b.stagesS, kMeasureS);
    merged.stagesB = mergeStages(a.stagesB, b.stagesB, kMeasureB);
    merged.endlessBest = std::max(a.endlessBest, b.endlessBest);
    merged.settings = newerSettings(a.settings, b.settings);
    merged.playedMs = std::max(a.playedMs, b.playedMs);
    return merged;
}

bool holdsAll(const std::vector<StageRecord>& whole, const std::vector<StageRecord>& part) {
    for (std::size_t i = 0; i < part.size(); ++i) {
        const StageRecord held = i < whole.size() ? whole[i] : StageRecord{};
        if (held.score < part[i].score || held.beadclearcount < part[i].beadclearcount || (part[i].open && !held.open))
            return false;
    }
    return true;
}

bool holdsAll(const Progress& whole, const Progress& part) {
    return holdsAll(whole.stagesS, part.stagesS) && holdsAll(whole.stagesB, part.stagesB) &&
           whole.endlessBest >= part.endlessBest && whole.playedMs >= part.playedMs &&
           whole.settings.changedMs >= part.settings.changedMs;
}

void trimUnreached(std::vector<StageRecord>& stages) {
    while (!stages.empty() && stages.back() == StageRecord{}) stages.pop_back();
}

}  // namespace stages
