// The server's replay against the game's own board: random games on the shipped stages, played
// through the scene board with random taps (beads alone too) and undos, and the line each game
// records replayed by the server's verifier at random moments: the server must reach exactly the
// score and beads cleared the scene shows.
#include <gtest/gtest.h>

#include <random>

#include "rules/PlayLine.h"
#include "server/domain/StageBook.h"
#include "server/domain/StageResults.h"
#include "server/support/ApiError.h"
#include "tests/BoardFixture.h"
#include "tests/Sanitizers.h"

namespace {

class ReplayDifferential : public boardtest::BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        withoutScoreAndPopEffects();
    }

    // The server's verdict on the line the scene recorded, claiming the scene's own result.
    void expectServerAgrees(const server::StageBook& book, char set, int stage, const std::string& where) {
        server::StageClaim claim;
        claim.set = set;
        claim.stage = stage;
        claim.line = rules::encodeLine(board->lineOfPlay());
        claim.score = ClsData::G_CurrScore;
        claim.beadsCleared = ClsData::G_CurrBeadClearCount;
        try {
            const server::VerifiedResult result = server::StageResults::verify(book, claim);
            EXPECT_EQ(result.score, ClsData::G_CurrScore) << where;
            EXPECT_EQ(result.beadsCleared, ClsData::G_CurrBeadClearCount) << where;
            EXPECT_EQ(result.stars, book.stage(set, stage)->starsFor(set == 'S' ? claim.score : claim.beadsCleared))
                << where;
        } catch (const server::ApiError& e) {
            ADD_FAILURE() << where << ": the server refused " << claim.line << ": " << e.what();
        }
        ++verified;
    }

    int verified = 0;
};

TEST_F(ReplayDifferential, TheServersReplayReachesTheScenesResultOnThousandsOfLines) {
    const server::StageBook book(LUMEN_SOURCE_DIR "/assets");
    std::mt19937 rng(20270105);
    // A fifth of the games under the sanitizers (300, each line checked twice all the same).
    const int games = testbudget::underSanitizers(1500, 5);
    for (int game = 0; game < games; ++game) {
        const char set = game % 2 == 0 ? 'S' : 'B';
        const int stage = static_cast<int>(rng() % (set == 'S' ? 4800u : 2000u));
        const std::string& layout = book.stage(set, stage)->beaddata;
        ClsData::G_GameMode = set == 'S' ? 1 : 2;
        (set == 'S' ? BeadListData::G_StageListS[0] : BeadListData::G_StageListB[0]).beaddata = layout;
        board->InitializeBlock(false);
        ASSERT_TRUE(board->PlayGameStartStage(0)) << "game " << game;
        const int checkAfter = static_cast<int>(rng() % 30);
        const std::string where =
            std::string("game ") + std::to_string(game) + " on " + set + " stage " + std::to_string(stage + 1);
        for (int tap = 0; board->AllFindMatchBead(); ++tap) {
            if (rng() % 12 == 0) {
                board->UndoAllBlockColorSet();
            } else {
                const int col = static_cast<int>(rng() % 10), row = static_cast<int>(rng() % 10);
                if (board->cell(col, row).state != BeadPosData::EMPTY) pressRelease(col, row);
            }
            if (rng() % 4 == 0) scene->step(boardtest::kFrame);
            if (tap == checkAfter) expectServerAgrees(book, set, stage, where + " after tap " + std::to_string(tap));
        }
        expectServerAgrees(book, set, stage, where + " at its end");
        if (HasFailure()) FAIL() << where;
    }
    EXPECT_GE(verified, games * 5 / 3);  // most games check a line before their end too
}

}  // namespace
