// The server's replay of endless runs against the game's own board: runs from random seeds played
// through the scene board with random taps (beads alone too) at random paces, so that refills
// find some, all or none of their pieces free; the moves each run records, replayed by the
// server's verifier at random moments and at its end, must reach exactly the scene's score, and
// the scene's board must be the one the seed's draws give.
#include <gtest/gtest.h>

#include <random>

#include "rules/EndlessRun.h"
#include "server/domain/EndlessRuns.h"
#include "server/support/ApiError.h"
#include "tests/BoardFixture.h"

namespace {

class EndlessReplayDifferential : public boardtest::BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        withoutScoreAndPopEffects();
        // A best no run reaches: the endless file is not written after every removal.
        ClsData::G_EndlessHCurrScore = 999'999'999'999;
    }

    void expectServerAgrees(std::uint64_t seed, const std::string& where) {
        ASSERT_TRUE(board->seededRun()) << where;
        server::EndlessClaim claim;
        claim.moves = rules::encodeEndlessMoves(board->runMoves());
        claim.score = ClsData::G_EndlessCurrScore;
        try {
            EXPECT_EQ(server::EndlessRuns::verify(seed, claim), ClsData::G_EndlessCurrScore) << where;
        } catch (const server::ApiError& e) {
            ADD_FAILURE() << where << ": the server refused " << claim.moves << ": " << e.what();
        }
        ++verified;
    }

    int verified = 0;
};

TEST_F(EndlessReplayDifferential, TheServersReplayReachesTheScenesScoreOnThousandsOfRuns) {
    constexpr int kRuns = 1500;
    std::mt19937_64 rng(20270105);
    int refills = 0;
    for (int game = 0; game < kRuns; ++game) {
        const std::uint64_t seed = rng() & ((std::uint64_t{1} << 53) - 1);
        board->seedNextRun(seed);
        startEndless();
        rules::EndlessDraws draws(seed);
        ASSERT_EQ(layout(), rules::endlessStartLayout(draws)) << "the seed's start board";
        const std::string where = "run " + std::to_string(game) + " of seed " + std::to_string(seed);
        const int checkAfter = static_cast<int>(rng() % 40);
        for (int tap = 0; board->AllFindMatchBead() && tap < 400; ++tap) {
            const int col = static_cast<int>(rng() % 10), row = static_cast<int>(rng() % 10);
            if (board->cell(col, row).state != BeadPosData::EMPTY) pressRelease(col, row);
            // A quick player, a slow one, or one who waits for every piece.
            const int pace = static_cast<int>(rng() % 6);
            scene->step(pace == 0 ? 0.0 : pace < 4 ? boardtest::kFrame : pace == 4 ? 0.1 : 0.35);
            if (tap == checkAfter) expectServerAgrees(seed, where + " after tap " + std::to_string(tap));
        }
        for (const rules::EndlessMove& move : board->runMoves()) refills += move.fills > 0;
        expectServerAgrees(seed, where + " at its end");
        if (HasFailure()) FAIL() << where;
    }
    EXPECT_GE(verified, kRuns);
    EXPECT_GT(refills, kRuns) << "the runs reach refills";
}

}  // namespace
