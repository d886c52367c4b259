// Endless runs from a seed: the draws, the text of the moves, and the replay that proves a run's
// score and refuses any move or refill that the seed's board did not allow.
#include <gtest/gtest.h>

#include <array>

#include "rules/EndlessRun.h"

namespace {

using rules::EndlessMove;
using rules::EndlessReplay;

TEST(EndlessDraws, AreTheSameForOneSeedAndSpreadEvenlyOverTheFourColours) {
    rules::EndlessDraws a(42), b(42), c(43);
    EXPECT_EQ(rules::endlessStartLayout(a), rules::endlessStartLayout(b));
    EXPECT_NE(rules::endlessStartLayout(b), rules::endlessStartLayout(c));
    std::array<int, rules::kEndlessColours> counts{};
    rules::EndlessDraws draws(20270105);
    constexpr int kDraws = 400'000;
    for (int i = 0; i < kDraws; ++i) ++counts.at(static_cast<std::size_t>(draws.colour()));
    for (const int count : counts) EXPECT_NEAR(count, kDraws / 4, kDraws / 200);  // within 0.5 %
}

TEST(EndlessMoves, TextRoundTripsAndMalformedTextIsRefused) {
    const std::vector<EndlessMove> moves{{41, 2}, {0, 0}, {99, 98}};
    EXPECT_EQ(rules::encodeEndlessMoves(moves), "410200009998");
    EXPECT_EQ(rules::decodeEndlessMoves("410200009998"), moves);
    EXPECT_EQ(rules::decodeEndlessMoves(""), std::vector<EndlessMove>{});
    for (const std::string& bad :
         std::vector<std::string>{"410", "41020", "41x2", "-1020000", std::string(rules::kMaxEndlessText + 4, '0')})
        EXPECT_FALSE(rules::decodeEndlessMoves(bad)) << bad.substr(0, 20);
}

TEST(EndlessReplay, ARandomRunReplaysToItsScoreAndEachTamperingIsRefused) {
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<EndlessMove> run = rules::randomEndlessRun(seed, seed * 7919, rules::kMaxEndlessMoves);
        ASSERT_FALSE(run.empty());
        const EndlessReplay replay = rules::replayEndlessRun(seed, run);
        ASSERT_TRUE(replay.ok()) << rules::faultText(replay.fault) << " at " << replay.faultAt;
        EXPECT_TRUE(replay.ended) << "the random player plays to the end";
        EXPECT_EQ(replay.moves, static_cast<int>(run.size()));
        EXPECT_GT(replay.score, 0);

        // The same moves on another seed's board are not this run.
        const EndlessReplay elsewhere = rules::replayEndlessRun(seed + 1000, run);
        EXPECT_TRUE(!elsewhere.ok() || elsewhere.score != replay.score);
        // A move after the end.
        std::vector<EndlessMove> longer = run;
        longer.push_back(run.back());
        EXPECT_EQ(rules::replayEndlessRun(seed, longer).fault, EndlessReplay::Fault::AfterEnd);
    }
}

TEST(EndlessReplay, RefusesRefillsTheBoardCouldNotHaveAndRunsTooLongToReplay) {
    // Find a move of a run that refills: more fills than drawn, or than pieces were free, is refused.
    std::vector<EndlessMove> run;
    std::size_t refilling = 0;
    for (std::uint64_t seed = 1; refilling == 0; ++seed) {
        run = rules::randomEndlessRun(seed, 5, rules::kMaxEndlessMoves);
        for (std::size_t i = 0; i < run.size() && refilling == 0; ++i)
            if (run[i].fills > 0) refilling = i;
        if (refilling > 0) {
            std::vector<EndlessMove> more(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(refilling) + 1);
            more.back().fills = 99;
            const EndlessReplay replay = rules::replayEndlessRun(seed, more);
            EXPECT_EQ(replay.fault, EndlessReplay::Fault::TooManyFills);
            EXPECT_EQ(replay.faultAt, static_cast<int>(refilling));
            // A first move that claims a refill before any piece was free.
            std::vector<EndlessMove> first{run.front()};
            first[0].fills = 1;
            const EndlessReplay early = rules::replayEndlessRun(seed, first);
            EXPECT_EQ(early.fault, EndlessReplay::Fault::TooManyFills);
        }
    }
    // More moves than the beads can give is refused unplayed, as is a run above the bound.
    const std::vector<EndlessMove> pairs(51, EndlessMove{0, 0});
    EXPECT_EQ(rules::replayEndlessRun(1, pairs).fault, EndlessReplay::Fault::TooLong);
    EXPECT_EQ(rules::replayEndlessRun(1, pairs).faultAt, -1);
    const std::vector<EndlessMove> huge(rules::kMaxEndlessMoves + 1, EndlessMove{0, 98});
    EXPECT_EQ(rules::replayEndlessRun(1, huge).fault, EndlessReplay::Fault::TooLong);
}

}  // namespace
