#pragma once
// One stage record and the two stage tables. The table sizes are the only statement of how many
// stages a set has: every count derived from a set (last index, pages, files, stars) is taken
// from the table length, never from the definition files.
#include <array>
#include <span>
#include <string>

// One stage: definition fields (filled from the packaged definitions) and progress fields (from
// the stage-list files and the results of play).
struct BeadListData1 {
    BeadListData1() = default;
    BeadListData1(int score_, int beadclearcount_, bool lockflag_, int starcnt_)
        : lockflag(lockflag_), score(score_), beadclearcount(beadclearcount_), starcnt(starcnt_) {}

    bool lockflag = false;   // true: open, can be started
    std::string clearflag;   // clear message; empty until defined
    int colorcnt = 0;        // colours on the board
    int score = 0;           // best score (S stages)
    int beadclearcount = 0;  // best number of beads cleared (B stages)
    int savekind = 0;        // 1: targets are scores, 2: beads cleared
    int savevalue = 0;       // one-star threshold and pass mark
    int savevalue2 = 0;      // two-star threshold
    int savevalue3 = 0;      // three-star threshold
    std::string beaddata;    // starting board, one digit per cell; empty until defined
    int starcnt = 0;         // stars earned, 0 to 3
    std::string bestline;    // the line of play that reached the best (rules/PlayLine.h); "" when unknown

    // A stage without board text cannot be started.
    bool hasBoard() const { return !beaddata.empty(); }
    // Stars a result m is worth: every comparison with a threshold is greater-or-equal.
    int starsFor(int m) const {
        if (m >= savevalue3) return 3;
        if (m >= savevalue2) return 2;
        if (m >= savevalue) return 1;
        return 0;
    }
};

struct BeadListData {
    static constexpr int kStageCountS = 4800;
    static constexpr int kStageCountB = 2000;

    static inline std::array<BeadListData1, kStageCountS> G_StageListS{};  // slot i: stage i + 1
    static inline std::array<BeadListData1, kStageCountB> G_StageListB{};

    // The record of a stage, or nullptr when idx is outside the table.
    static BeadListData1* record(std::span<BeadListData1> table, int idx) {
        if (idx < 0 || static_cast<size_t>(idx) >= table.size()) return nullptr;
        return &table[static_cast<size_t>(idx)];
    }
    static int size(std::span<BeadListData1> table) { return static_cast<int>(table.size()); }
};
