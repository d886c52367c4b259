// The stage generator's difficulty report: what each reference player reaches on stages whose
// best lines are known, how the stars are counted into blocks and colour counts, and the
// stage files read back as the generator writes them.
#include "tools/stagegen/DifficultyReport.h"
#include "tools/stagegen/StageFileReader.h"
#include "tools/stagegen/StageTargets.h"

#include "engine/AtomicFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stagegen;

namespace {

// A board given as columns from the left, each a string of colour digits from the bottom up.
std::string boardOf(const std::vector<std::string>& columns) {
    std::string digits(100, '9');
    for (std::size_t col = 0; col < columns.size(); ++col)
        for (std::size_t row = 0; row < columns[col].size(); ++row) digits[col * 10 + row] = columns[col][row];
    return digits;
}

// One full colour: a single move of 100 beads (10100 points) is the only line.
const std::string kOneColour(100, '0');
// One column 0 0 0 1 1 0 0 0: greedy takes a three first (12 + 6 + 12 = 30 points); taking the
// pair first joins the sixes (6 + 42 = 48 points, the best). Every line clears all 8 beads.
const std::string kTrap = boardOf({"00011000"});
// A lone pair: 6 points, 2 beads.
const std::string kPair = boardOf({"00"});

StageEntry stage(int idx, int colours, int kind, const std::string& board, int one, int two, int three) {
    StageEntry entry;
    entry.idx = idx;
    entry.colourCount = colours;
    entry.saveKind = kind;
    entry.saveValue = one;
    entry.saveValue2 = two;
    entry.saveValue3 = three;
    entry.beadData = board;
    entry.clearFlag = "A \"quoted\" tip & more";
    return entry;
}

MeasureOptions fixedOptions() {
    MeasureOptions options;
    options.solverEffort = 20'000;  // an effort budget: the same result on every machine
    options.seed = 7;
    return options;
}

struct KnownStage {
    const char* name;
    StageEntry entry;
    int random, greedy, solver;  // stars expected
};

const std::vector<KnownStage>& knownStages() {
    static const std::vector<KnownStage> stages{
        {"one colour, three stars at its only line", stage(0, 3, 1, kOneColour, 100, 5000, 10100), 3, 3, 3},
        {"one colour, every target one above it", stage(1, 3, 1, kOneColour, 10101, 10102, 10103), 0, 0, 0},
        {"trap: greedy stops at one star", stage(499, 4, 1, kTrap, 30, 40, 48), 3, 1, 3},
        {"trap: greedy one short of three stars", stage(500, 4, 1, kTrap, 10, 30, 31), 3, 2, 3},
        {"trap judged by beads: all clear it", stage(501, 5, 2, kTrap, 8, 8, 8), 3, 3, 3},
        {"pair judged by beads: two stars", stage(1200, 5, 2, kPair, 1, 2, 3), 2, 2, 2},
    };
    return stages;
}

}  // namespace

TEST(DifficultyReport, StarsAreCountedAtEachThreshold) {
    const StageEntry s = stage(0, 3, 1, kPair, 10, 20, 30);
    for (const auto& [value, stars] :
         std::vector<std::pair<int, int>>{{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {29, 2}, {30, 3}, {999, 3}})
        EXPECT_EQ(starsReached(s, value), stars) << "value " << value;
}

TEST(DifficultyReport, EachPlayerReachesTheKnownStarsOfAFixtureStage) {
    for (const KnownStage& known : knownStages()) {
        SCOPED_TRACE(known.name);
        const StageOutcome outcome = measureStage(known.entry, fixedOptions());
        EXPECT_EQ(outcome.idx, known.entry.idx);
        EXPECT_EQ(outcome.stars[static_cast<int>(Player::Random)], known.random);
        EXPECT_EQ(outcome.stars[static_cast<int>(Player::Greedy)], known.greedy);
        EXPECT_EQ(outcome.stars[static_cast<int>(Player::Solver)], known.solver);
    }
    const StageOutcome trap = measureStage(knownStages()[2].entry, fixedOptions());
    EXPECT_EQ(trap.value[static_cast<int>(Player::Greedy)], 30);
    EXPECT_EQ(trap.value[static_cast<int>(Player::Solver)], 48);
}

TEST(DifficultyReport, TalliesSharesPerBlockAndPerColourCount) {
    std::vector<StageEntry> entries;
    for (const KnownStage& known : knownStages()) entries.push_back(known.entry);
    const DifficultyTable table = tallyOutcomes(measureStages(entries, fixedOptions(), 1, 3), 500, 1300);

    struct Row {
        std::string label;
        int stages;
        std::array<std::array<int, 3>, kPlayers> reached;  // stages with at least 1, 2, 3 stars
    };
    const std::vector<Row> blocks{
        {"1-500", 3, {{{2, 2, 2}, {2, 1, 1}, {2, 2, 2}}}},      // idx 0, 1, 499
        {"501-1000", 2, {{{2, 2, 2}, {2, 2, 1}, {2, 2, 2}}}},   // idx 500, 501
        {"1001-1300", 1, {{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}}},  // idx 1200, the label ends at the set
    };
    const std::vector<Row> colours{
        {"3 colours", 2, {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}},
        {"4 colours", 2, {{{2, 2, 2}, {2, 1, 0}, {2, 2, 2}}}},
        {"5 colours", 2, {{{2, 2, 1}, {2, 2, 1}, {2, 2, 1}}}},
    };
    for (const auto& [got, want] : {std::pair{&table.byBlock, &blocks}, std::pair{&table.byColours, &colours}}) {
        ASSERT_EQ(got->size(), want->size());
        for (std::size_t k = 0; k < want->size(); ++k) {
            SCOPED_TRACE((*want)[k].label);
            EXPECT_EQ((*got)[k].label, (*want)[k].label);
            EXPECT_EQ((*got)[k].stages, (*want)[k].stages);
            EXPECT_EQ((*got)[k].reached, (*want)[k].reached);
        }
    }
    EXPECT_DOUBLE_EQ(table.byBlock[0].share(Player::Greedy, 2), 1.0 / 3);
    const std::string markdown = tableMarkdown(table, "fixture");
    EXPECT_NE(markdown.find("| 1-500 | 3 | 67% / 67% / 67% | 67% / 33% / 33% | 67% / 67% / 67% |"), std::string::npos)
        << markdown;
}

TEST(DifficultyReport, SamplesEveryKthStageTheSameOnAnyThreadCount) {
    std::vector<StageEntry> entries;
    for (int idx = 0; idx < 12; ++idx) entries.push_back(stage(idx, 4, 1, kTrap, 30, 40, 48));
    const auto one = measureStages(entries, fixedOptions(), 3, 1);
    const auto four = measureStages(entries, fixedOptions(), 3, 4);
    ASSERT_EQ(one.size(), 4u);
    ASSERT_EQ(four.size(), 4u);
    for (std::size_t k = 0; k < one.size(); ++k) {
        EXPECT_EQ(one[k].idx, static_cast<int>(k) * 3);
        EXPECT_EQ(one[k].idx, four[k].idx);
        EXPECT_EQ(one[k].value, four[k].value);
    }
}

TEST(StageFileReader, ReadsBackWhatTheWriterWrites) {
    std::vector<StageEntry> entries{stage(0, 3, 1, kTrap, 5, 10, 15), stage(1, 8, 2, kPair, 1, 2, 2)};
    entries[1].clearFlag = "<tab>\there\nand 'there'";
    const std::vector<StageEntry> read = parseStageFile(stageFileText(entries));
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t k = 0; k < read.size(); ++k) {
        EXPECT_EQ(read[k].idx, entries[k].idx);
        EXPECT_EQ(read[k].colourCount, entries[k].colourCount);
        EXPECT_EQ(read[k].saveKind, entries[k].saveKind);
        EXPECT_EQ(read[k].saveValue, entries[k].saveValue);
        EXPECT_EQ(read[k].saveValue2, entries[k].saveValue2);
        EXPECT_EQ(read[k].saveValue3, entries[k].saveValue3);
        EXPECT_EQ(read[k].beadData, entries[k].beadData);
        EXPECT_EQ(read[k].clearFlag, entries[k].clearFlag);
    }
    // Written again, the text is the same byte for byte.
    EXPECT_EQ(stageFileText(read), stageFileText(entries));

    entries[0].solution = {{0, 3}, {0, 0}};
    entries[0].bestValue = 48;
    entries[0].description = "full/uniform";
    const auto lines = parseSolutions(solutionsText(entries, "fixture"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.at(0).value, 48);
    EXPECT_EQ(lines.at(0).description, "full/uniform");
    EXPECT_EQ(lines.at(0).moves, entries[0].solution);
    EXPECT_TRUE(lines.at(1).moves.empty());
}

TEST(StageFileReader, RefusesBrokenInputWithItsLine) {
    const std::string good =
        "<Stage idx=\"0\" ColorCount=\"3\" SaveKind=\"1\" SaveValue=\"1\" SaveValue2=\"2\" "
        "SaveValue3=\"3\" BeadData=\"" +
        kPair + "\" ClearFlag=\"x\"/>";
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases{
        {"a number that does not parse", "\n" + std::string(good).replace(good.find("\"1\""), 3, "\"1x\"")},
        {"a missing attribute", "\n" + std::string(good).replace(good.find(" ClearFlag"), 14, "")},
        {"a short board", "\n" + std::string(good).replace(good.find(kPair), 100, "0")},
        {"an unknown entity", "\n" + std::string(good).replace(good.find("\"x\""), 3, "\"&bogus;\"")},
        {"an element that does not end", "\n" + good.substr(0, good.size() - 2)},
        {"an attribute twice", "\n" + std::string(good).replace(good.find(" SaveKind"), 0, " idx=\"4\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseStageFile(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const StageFileError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("line 2: ", 0), 0u) << error.what();
        }
    }
    EXPECT_EQ(parseStageFile("\n" + good).size(), 1u);
    EXPECT_THROW(parseSolutions("0 12 full: 1,2 3\n"), StageFileError);
    EXPECT_THROW(parseSolutions("0 12 full: 1,2\n0 12 full: 1,2\n"), StageFileError);
    EXPECT_THROW(parseSolutions("x 12 full: 1,2\n"), StageFileError);
}

namespace {

// The written target curve (the README's content section) as each shipped set must meet it, on
// fixed seeds: random and greedy play on every fourth stage (about 125 a block), the short
// solver on every eightieth. The limits leave room for the noise of those samples, and the B set
// for what its boards allow (3-colour boards that random and greedy play clear completely).
struct CurveLimits {
    const char* file;
    double randomOneFirstAtLeast;        // random play (best of 8), one star, first block
    double randomOneLastAtMost;          // ... last block
    double randomThreeFirstAtMost;       // random play, three stars, first block
    double randomThreeAtMost;            // ... every later block
    double randomThreeLateAtMost;        // ... every block from the middle on
    double greedyThreeAtMost;            // greedy play, three stars, every block after the first
    double bumpAtMost;                   // no block easier than the one before by more than this
    std::int64_t solverEffort;           // the short solver run: about 0.1 s on one core
    double solverThreeFirstHalfAtLeast;  // short solver, three stars, the first half of the set
    double solverThreeLastHalfAtMost;    // ... the last half
};

// Stages from `firstIdx` on (to before `endIdx`), pooled: the share reaching three stars.
double threeStarShare(const std::vector<StageOutcome>& outcomes, Player player, int firstIdx, int endIdx) {
    int stages = 0, reached = 0;
    for (const StageOutcome& outcome : outcomes)
        if (outcome.idx >= firstIdx && outcome.idx < endIdx) {
            ++stages;
            reached += outcome.stars[static_cast<int>(player)] == 3;
        }
    return stages > 0 ? static_cast<double>(reached) / stages : 0;
}

}  // namespace

TEST(ShippedDifficulty, TheStageSetsMeetTheWrittenCurve) {
    const std::string sourceDir = LUMEN_SOURCE_DIR;
    for (const CurveLimits& limits : {
             // Three stars by random play from the middle on: 2% written, 4% here for the many-colour
             // stages whose best line random play reaches; greedy: the stages on which its line is
             // the best found. The short solver still reaches the best lines of about half the late
             // stages (few, written); lines from a stronger solver move that.
             CurveLimits{"BeadListData_S.xml", 0.90, 0.16, 0.25, 0.25, 0.04, 0.02, 0.05, 200'000, 0.75, 0.55},
             // B, first block: the 3-colour boards random play clears completely.
             CurveLimits{"BeadListData_B.xml", 0.90, 0.16, 0.60, 0.25, 0.04, 0.05, 0.05, 2'000'000, 0.75, 0.80},
         }) {
        SCOPED_TRACE(limits.file);
        const std::vector<StageEntry> stages =
            parseStageFile(engine::readWholeFile(sourceDir + "/assets/" + limits.file));
        const int count = static_cast<int>(stages.size());
        MeasureOptions quick = fixedOptions();
        quick.solverEffort = 1;  // random and greedy play only; the solver has its own sample below
        const DifficultyTable table = tallyOutcomes(measureStages(stages, quick, 4, 4), 500, count);
        const auto& blocks = table.byBlock;
        ASSERT_GE(blocks.size(), 4u);
        EXPECT_GE(blocks.front().share(Player::Random, 1), limits.randomOneFirstAtLeast);
        EXPECT_LE(blocks.back().share(Player::Random, 1), limits.randomOneLastAtMost);
        EXPECT_LE(blocks.front().share(Player::Random, 3), limits.randomThreeFirstAtMost);
        for (std::size_t b = 1; b < blocks.size(); ++b) {
            SCOPED_TRACE(blocks[b].label);
            EXPECT_LE(blocks[b].share(Player::Random, 3), limits.randomThreeAtMost);
            if (2 * b >= blocks.size()) {
                EXPECT_LE(blocks[b].share(Player::Random, 3), limits.randomThreeLateAtMost);
            }
            EXPECT_LE(blocks[b].share(Player::Greedy, 3), limits.greedyThreeAtMost);
            for (int stars = 1; stars <= 3; ++stars)
                EXPECT_LE(blocks[b].share(Player::Random, stars),
                          blocks[b - 1].share(Player::Random, stars) + limits.bumpAtMost)
                    << stars << " stars";
        }

        MeasureOptions solver = fixedOptions();
        solver.solverEffort = limits.solverEffort;
        const std::vector<StageOutcome> solved = measureStages(stages, solver, 80, 4);
        EXPECT_GE(threeStarShare(solved, Player::Solver, 0, count / 2), limits.solverThreeFirstHalfAtLeast);
        EXPECT_LE(threeStarShare(solved, Player::Solver, count / 2, count), limits.solverThreeLastHalfAtMost);
    }
}

TEST(TargetCurve, RandomReachIsTheQuantileOfTheBestOfEight) {
    std::vector<int> oneToHundred;
    for (int v = 1; v <= 100; ++v) oneToHundred.push_back(100 - v + 1);  // any order
    struct Case {
        std::vector<int> games;
        double share;
        int of;
        int atMost, atLeast;
    };
    const std::vector<Case> cases{
        // one game: P(value >= v) is the share of games at v or above
        {oneToHundred, 0.155, 1, 86, 85},  // 15% reach 86, 16% reach 85
        {oneToHundred, 0.10, 1, 91, 91},
        // the best of 8 reaches v with 1 - F(v)^8: F = 0.9 gives 57%
        {oneToHundred, 1 - 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9, 8, 91, 91},
        // ties: every game the same value
        {std::vector<int>(50, 100), 0.02, 8, 101, 100},
        {{}, 0.5, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        EXPECT_EQ(randomReachAtMost(c.games, c.share, c.of), c.atMost);
        EXPECT_EQ(randomReachAtLeast(c.games, c.share, c.of), c.atLeast);
    }
}

TEST(TargetCurve, RandomReachClosestMeetsTheShareInTheMean) {
    std::vector<int> oneToHundred;
    for (int v = 1; v <= 100; ++v) oneToHundred.push_back(100 - v + 1);
    std::vector<int> twoValues(50, 50);
    twoValues.insert(twoValues.end(), 50, 54);
    struct Case {
        const char* name;
        std::vector<int> games;
        double share;
        int step, of;
        int want;
    };
    const std::vector<Case> cases{
        {"one game, an exact share", oneToHundred, 0.10, 1, 1, 91},
        {"one game, the nearer of 16% and 15%", oneToHundred, 0.152, 1, 1, 86},
        {"the best of 8: 1 - 0.9^8 = 57%", oneToHundred, 0.55, 1, 8, 91},
        {"a step between the values: 50 reached always, 55 never", twoValues, 0.6, 5, 1, 50},
        {"... and the other side", twoValues, 0.4, 5, 1, 55},
        {"a step of one between them: half the games", twoValues, 0.4, 1, 1, 51},
        {"every game the same: rarely", std::vector<int>(50, 100), 0.02, 1, 8, 101},
        {"every game the same: mostly", std::vector<int>(50, 100), 0.9, 5, 8, 100},
        {"no games", {}, 0.5, 5, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(randomReachClosest(c.games, c.share, c.step, c.of), c.want);
    }
}

TEST(TargetCurve, SharesOfTheFirstAndLastBlockHoldInTheirMean) {
    for (const int count : {4800, 2000, 1300}) {
        SCOPED_TRACE(count);
        TargetCurve curve;
        curve.anchorOnBlocks(count, 500);
        const auto meanShare = [&](int first, int last, auto share) {
            double sum = 0;
            for (int idx = first; idx <= last; ++idx) sum += (curve.*share)(static_cast<double>(idx) / (count - 1));
            return sum / (last - first + 1);
        };
        const int lastBlock = (count - 1) / 500 * 500;
        // The line through the block middles is cut at 100% on the first stages of a short set.
        const double cut = count >= 4800 ? 1e-9 : count >= 2000 ? 0.02 : 0.04;
        EXPECT_NEAR(meanShare(0, 499, &TargetCurve::oneStarShare), curve.oneStarFirst, cut);
        EXPECT_NEAR(meanShare(lastBlock, count - 1, &TargetCurve::oneStarShare), curve.oneStarLast, 0.005);
        EXPECT_NEAR(meanShare(0, 499, &TargetCurve::threeStarShare), curve.threeStarFirst, 1e-9);
        EXPECT_NEAR(curve.threeStarShare(0.75), curve.threeStarMiddle, 1e-12);
        for (double t = 0; t <= 1.0; t += 0.01) {
            EXPECT_GE(curve.oneStarShare(t), curve.twoStarShare(t));
            EXPECT_GE(curve.twoStarShare(t), curve.threeStarShare(t));
            EXPECT_GE(curve.threeStarShare(t), 0);
            EXPECT_LE(curve.bestShare(t), 1.0);
        }
    }
}

TEST(TargetCurve, ThreeStarsBeatRandomAndGreedyPlayButNeverTheBestLine) {
    // A curve spelled out, so that the cases do not move with the shipped one.
    const TargetCurve curve{.oneStarFirst = 0.95,
                            .oneStarLast = 0.10,
                            .threeStarFirst = 0.12,
                            .threeStarMiddle = 0.005,
                            .bestShareFirst = 0.80,
                            .bestShareLast = 1.00,
                            .bestFullAt = 1.0,
                            .greedyFreeUntil = 0.1,
                            .firstAt = 0,
                            .lastAt = 1};
    struct Case {
        const char* name;
        StageMeasure measure;
        double progress;
        Targets want;
        bool onCurve;
    };
    const std::vector<Case> cases{
        // Two stars on 5% of such stages: every random game reaches 50, so two stars ask 55.
        {"the best line's share binds", {std::vector<int>(64, 50), 60, 200}, 0.5, {50, 55, 180}, true},
        {"greedy binds past the first block", {std::vector<int>(64, 50), 190, 200}, 0.5, {50, 55, 195}, true},
        {"greedy is free in the first block", {std::vector<int>(64, 50), 190, 200}, 0.05, {50, 55, 165}, true},
        {"random play binds", {std::vector<int>(64, 170), 0, 180}, 0.5, {170, 175, 175}, true},
        {"a best line below random play", {std::vector<int>(64, 50), 10, 42}, 0.5, {40, 40, 40}, false},
        {"the one-star floor", {std::vector<int>(64, 2), 0, 100}, 0.0, {6, 6, 80}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CurveTargets got = curveTargetsFor(c.measure, curve, c.progress, 5, 6);
        EXPECT_EQ(got.targets.one, c.want.one);
        EXPECT_EQ(got.targets.two, c.want.two);
        EXPECT_EQ(got.targets.three, c.want.three);
        EXPECT_EQ(got.reachedCurve, c.onCurve);
        EXPECT_LE(got.targets.three, c.measure.best);
    }
}
