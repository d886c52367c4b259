// The progress merge: random copies of progress merged in random orders give one result, lower no
// record of any copy, and merging a copy again changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "stages/ProgressMerge.h"

namespace {

using stages::Progress;
using stages::StageRecord;

// A copy as one installation could hold it: a run of reached stages, the first always open,
// measures drawn from a small range so copies often tie.
Progress randomCopy(std::mt19937& random) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Progress copy;
    for (std::vector<StageRecord>* set : {&copy.stagesS, &copy.stagesB}) {
        const int reached = pick(0, 12);
        for (int i = 0; i < reached; ++i) {
            // Lines are texts only here: which one a merged record keeps is the point, not its replay.
            static const char* const kLines[] = {"", "0011", "2233", "4455"};
            set->push_back({pick(0, 4) * 250, pick(0, 3) * 20, i == 0 || pick(0, 3) > 0, kLines[pick(0, 3)]});
        }
    }
    copy.endlessBest = pick(0, 5) * 1000;
    if (pick(0, 3) > 0) copy.settings = {"1" + std::to_string(pick(0, 1)) + "00001", pick(0, 4) * 60'000};
    copy.playedMs = pick(0, 6) * 30'000;
    return copy;
}

Progress mergeInOrder(const std::vector<Progress>& copies, const std::vector<std::size_t>& order) {
    Progress merged;
    for (std::size_t k : order) merged = stages::mergeProgress(merged, copies[k]);
    return merged;
}

TEST(ProgressMerge, AnyOrderGivesOneResultThatLowersNoRecordAndIsIdempotent) {
    std::mt19937 random(20270104);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        std::vector<Progress> copies(std::uniform_int_distribution<std::size_t>(1, 5)(random));
        for (Progress& copy : copies) copy = randomCopy(random);
        std::vector<std::size_t> order(copies.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        const Progress first = mergeInOrder(copies, order);
        for (int shuffle = 0; shuffle < 4; ++shuffle) {
            std::shuffle(order.begin(), order.end(), random);
            ASSERT_EQ(mergeInOrder(copies, order), first);
        }
        // Merged as a tree rather than a chain: associativity.
        if (copies.size() >= 3) {
            const Progress left = stages::mergeProgress(copies[0], copies[1]);
            Progress right = copies[2];
            for (std::size_t k = 3; k < copies.size(); ++k) right = stages::mergeProgress(right, copies[k]);
            ASSERT_EQ(stages::mergeProgress(left, right), first);
        }
        // Each merged best keeps a line of a copy that reached that best, whenever one has a line.
        for (const auto& [merged, measure] :
             {std::pair(&first.stagesS, stages::kMeasureS), std::pair(&first.stagesB, stages::kMeasureB)}) {
            for (std::size_t i = 0; i < merged->size(); ++i) {
                bool lineOfTheBest = false, anyLine = false;
                for (const Progress& copy : copies) {
                    const std::vector<StageRecord>& set = measure == stages::kMeasureS ? copy.stagesS : copy.stagesB;
                    if (i >= set.size() || set[i].*measure != (*merged)[i].*measure || set[i].line.empty()) continue;
                    anyLine = true;
                    lineOfTheBest = lineOfTheBest || set[i].line == (*merged)[i].line;
                }
                ASSERT_EQ(lineOfTheBest, anyLine) << "stage " << i << " keeps '" << (*merged)[i].line << "'";
            }
        }
        for (const Progress& copy : copies) {
            ASSERT_TRUE(stages::holdsAll(first, copy));
            ASSERT_EQ(stages::mergeProgress(first, copy), first);  // a copy merged again adds nothing
        }
        ASSERT_EQ(stages::mergeProgress(first, first), first);
    }
}

TEST(ProgressMerge, KeepsTheBestOfEachStageAndTheRuleForSettingsAndPlayTime) {
    Progress a;
    a.stagesS = {{900, 0, true}, {100, 0, true}, {0, 0, true}};
    a.stagesB = {{0, 40, true}};
    a.endlessBest = 566;
    a.settings = {"1100001", 5000};
    a.playedMs = 70'000;
    Progress b;
    b.stagesS = {{400, 0, true}, {300, 0, true}};
    b.stagesB = {{0, 10, true}, {0, 35, true}};
    b.endlessBest = 3928;
    b.settings = {"0000102", 9000};
    b.playedMs = 20'000;
    const Progress merged = stages::mergeProgress(a, b);
    EXPECT_EQ(merged.stagesS, (std::vector<StageRecord>{{900, 0, true}, {300, 0, true}, {0, 0, true}}));
    EXPECT_EQ(merged.stagesB, (std::vector<StageRecord>{{0, 40, true}, {0, 35, true}}));
    EXPECT_EQ(merged.endlessBest, 3928);
    EXPECT_EQ(merged.settings.line, "0000102");  // the newer settings
    EXPECT_EQ(merged.playedMs, 70'000);          // the larger play time

    // A copy with nothing (a fresh installation) takes nothing away, and its missing settings lose.
    EXPECT_EQ(stages::mergeProgress(a, Progress{}), a);
    // Equal times: the choice is the same whichever copy comes first.
    const stages::SettingsCopy x{"1100001", 5000}, y{"0100001", 5000};
    EXPECT_EQ(stages::newerSettings(x, y), stages::newerSettings(y, x));
}

TEST(ProgressMerge, TheLineGoesWithTheBestOfTheSetsMeasure) {
    struct Case {
        const char* what;
        StageRecord a, b;
        stages::StageMeasure measure;
        StageRecord merged;
    };
    const Case cases[] = {
        {"S: the higher score's line",
         {900, 10, true, "0011"},
         {400, 60, true, "2233"},
         stages::kMeasureS,
         {900, 60, true, "0011"}},
        {"B: the more beads' line, whatever the score",
         {900, 10, true, "0011"},
         {400, 60, true, "2233"},
         stages::kMeasureB,
         {900, 60, true, "2233"}},
        {"the best without a line keeps none",
         {900, 0, true, ""},
         {400, 0, true, "2233"},
         stages::kMeasureS,
         {900, 0, true, ""}},
        {"at the same best a line wins over none",
         {400, 0, true, ""},
         {400, 0, false, "2233"},
         stages::kMeasureS,
         {400, 0, true, "2233"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stages::mergeStage(c.a, c.b, c.measure), c.merged) << c.what;
        EXPECT_EQ(stages::mergeStage(c.b, c.a, c.measure), c.merged) << c.what << ", the other way";
    }
}

TEST(ProgressMerge, HoldsAllSeesAnyLoweredRecord) {
    const Progress whole{{{500, 0, true}, {200, 0, true}}, {}, 1000, {}, 0};
    struct Case {
        const char* what;
        Progress part;
        bool held;
    };
    const Case cases[] = {
        {"the same", whole, true},
        {"a lower score", {{{400, 0, true}}, {}, 0, {}, 0}, true},
        {"a higher score", {{{500, 0, true}, {201, 0, true}}, {}, 0, {}, 0}, false},
        {"a stage opened that the whole lacks", {{{0, 0, true}, {0, 0, true}, {0, 0, true}}, {}, 0, {}, 0}, false},
        {"a higher endless best", {{}, {}, 1001, {}, 0}, false},
        {"B beads the whole never cleared", {{}, {{0, 1, true}}, 0, {}, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(stages::holdsAll(whole, c.part), c.held) << c.what;
}

}  // namespace
