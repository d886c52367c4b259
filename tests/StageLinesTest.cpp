// The line of play that reached a stage's best is kept with it (its own file beside the stage
// files) and read back only when it still proves that best.
#include <gtest/gtest.h>

#include "GameSceneFixture.h"
#include "stages/StageLines.h"

namespace {

class StageLines : public apptest::GameSceneFixture {
protected:
    const BeadListData1& s(int i) const { return BeadListData::G_StageListS[static_cast<size_t>(i)]; }
    void writeLinesFile(const std::vector<std::string>& plain) {
        std::string content;
        for (const std::string& line : plain) content += AesEncryptor::Encrypt(line, ClsData::G_EncryptFlag) + "\n";
        engine::writeFileAtomically(stages::stageLinesPath(true), content);
    }
};

// Stage 1 of S: the 0s (cell 00, 6 points), then the 1s that closed to the left (cell 00 again)
// reach 12; a later game that stops after 6 is no new best and leaves the line of 12 in place.
TEST_F(StageLines, TheBestsLineIsKeptAndReadBackWhileItProvesTheBest) {
    launch();
    toMenu();
    startStage(1, 0);
    bead(0, 0);
    EXPECT_EQ(s(0).bestline, "") << "no best yet: the first pass is at 12";
    bead(0, 0);
    ASSERT_EQ(s(0).score, 12);
    EXPECT_EQ(s(0).bestline, "0000");

    relaunch();
    EXPECT_EQ(s(0).bestline, "");
    toMenu();
    EXPECT_EQ(s(0).bestline, "0000") << "read back with the stage files";

    // A line that reaches another result than the best, a press on an empty cell, a stage past
    // the set and an unreadable line are dropped, and said so.
    writeLinesFile({"0000 00", "0000 0099", "4800 00", "x"});
    relaunch();
    toMenu();
    EXPECT_EQ(s(0).bestline, "");
    EXPECT_NE(errorLog().find("StageLines::Load error="), std::string::npos) << errorLog();
    writeLinesFile({"0000 0000", "0000 00"});
    relaunch();
    toMenu();
    EXPECT_EQ(s(0).bestline, "") << "the later line of a stage is the one read";
    writeLinesFile({"0000 00", "0000 0000"});
    relaunch();
    toMenu();
    EXPECT_EQ(s(0).bestline, "0000");
}

}  // namespace
