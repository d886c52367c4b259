#pragma once
// What distinguishes the two stage sets in the results and the stage files: the table, the kind
// of target, the measure of the current game, and the record field and totals it feeds.
#include <span>

#include "game/ClsData.h"
#include "persist/BeadListData.h"

namespace stages {

struct StageSet {
    std::span<BeadListData1> table;
    int ownKind;               // savekind of the set's own stages: 1 score, 2 beads cleared
    int BeadListData1::*best;  // the record field holding the best result
    int& currMeasure;          // the current game's measure
    int& totMeasure;           // running total of the bests
    int& currStar;             // stars earned in the set
    int& lockStage;            // latest opened stage

    static StageSet S() {
        return {BeadListData::G_StageListS, 1,
                &BeadListData1::score,      ClsData::G_CurrScore,
                ClsData::G_TotScore,        ClsData::G_CurrStarS,
                ClsData::G_LockStageS};
    }
    static StageSet B() {
        return {BeadListData::G_StageListB,     2,
                &BeadListData1::beadclearcount, ClsData::G_CurrBeadClearCount,
                ClsData::G_TotBeadClearCount,   ClsData::G_CurrStarB,
                ClsData::G_LockStageB};
    }

    // The set a game mode plays: S for gamemode::kStageS, B for every other mode (the rule of the
    // stage list and the stage buttons).
    static StageSet of(int mode) { return mode == gamemode::kStageS ? S() : B(); }

    BeadListData1* record(int idx) const { return BeadListData::record(table, idx); }
    int size() const { return BeadListData::size(table); }
};

// The stage table of the set a game mode plays.
inline std::span<BeadListData1> tableOfMode(int mode) { return StageSet::of(mode).table; }

// Adds to a 32-bit total without overflowing it (damaged files can hold huge values).
inline void addToTotal(int& total, long long delta) {
    const long long sum = static_cast<long long>(total) + delta;
    total = sum > 2147483647LL ? 2147483647 : sum < -2147483648LL ? -2147483647 - 1 : static_cast<int>(sum);
}

}  // namespace stages
