#pragma once
// The progress merge. Every stage record (best score, best beads cleared, stars) and the endless
// best only ever rise, so two copies of progress have one lossless union: the per-stage maximum.
// Stars, locks and totals follow from the measures (the stage-list reader recounts them), so the
// merge keeps only what is stored. The settings line and the play time have no order of their
// own; they follow one written rule: the newer settings, the larger play time.
//
// Merging is commutative, associative and idempotent, so any number of copies merged in any order
// give one result, and no record of any copy is lower in it.
#include <cstdint>
#include <string>
#include <vector>

namespace stages {

// What a stage-list line stores of one stage, with the line of play that reached the best.
struct StageRecord {
    int score = 0;           // best score
    int beadclearcount = 0;  // best beads cleared
    bool open = false;       // the stage can be started
    std::string line{};      // the line of play of the best by the set's measure; "" when unknown
    friend bool operator==(const StageRecord&, const StageRecord&) = default;
};

// The field a set judges a stage by: the score in S, the beads cleared in B.
using StageMeasure = int StageRecord::*;
inline constexpr StageMeasure kMeasureS = &StageRecord::score;
inline constexpr StageMeasure kMeasureB = &StageRecord::beadclearcount;

// The settings line with the time it was last changed (milliseconds since the epoch).
struct SettingsCopy {
    std::string line;  // "" when the copy has no settings
    std::int64_t changedMs = 0;
    friend bool operator==(const SettingsCopy&, const SettingsCopy&) = default;
};

// One copy of the progress: an installation's, or the account's in the cloud.
struct Progress {
    std::vector<StageRecord> stagesS;  // stage i at place i; a stage past the end was never reached
    std::vector<StageRecord> stagesB;
    std::int64_t endlessBest = 0;
    SettingsCopy settings;
    std::int64_t playedMs = 0;
    friend bool operator==(const Progress&, const Progress&) = default;
};

// The per-field maximum. The line goes with the best by the set's measure, so the merged best
// keeps the evidence that reached it: from the copy with the higher measure; at the same measure
// a line wins over none, and of two lines the greater text (a choice that never depends on order).
StageRecord mergeStage(const StageRecord& a, const StageRecord& b, StageMeasure measure);
// Per-stage maximum; the longer list's later stages are kept as they are.
std::vector<StageRecord> mergeStages(const std::vector<StageRecord>& a, const std::vector<StageRecord>& b,
                                     StageMeasure measure);
// The newer settings; at the same time the greater line, so the choice never depends on order.
SettingsCopy newerSettings(const SettingsCopy& a, const SettingsCopy& b);
Progress mergeProgress(const Progress& a, const Progress& b);

// True when no record of part is higher than in whole (whole holds everything part reached).
bool holdsAll(const Progress& whole, const Progress& part);
bool holdsAll(const std::vector<StageRecord>& whole, const std::vector<StageRecord>& part);

// Drops the trailing stages never reached (no measure, locked): the form the stage pieces keep.
void trimUnreached(std::vector<StageRecord>& stages);

}  // namespace stages
