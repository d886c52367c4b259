// The line of play's text form and its replay on the rules: the bounds of the text, and each way
// a press can fail to be a move.
#include <gtest/gtest.h>

#include "rules/PlayLine.h"
#include "tests/BoardFixture.h"

namespace {

using rules::decodeLine;
using rules::PlayLineReplay;
using rules::replayLine;

TEST(PlayLine, TextIsTwoDigitsPerPressWithinTheBoardsBound) {
    const std::vector<std::uint8_t> cells = {0, 7, 93, 99, 10};
    EXPECT_EQ(rules::encodeLine(cells), "0007939910");
    EXPECT_EQ(decodeLine("0007939910"), cells);
    EXPECT_EQ(decodeLine(""), std::vector<std::uint8_t>{});
    for (const char* bad : {"0", "000", "0a", " 1", "-1", "1\n"}) EXPECT_FALSE(decodeLine(bad)) << bad;
    EXPECT_TRUE(decodeLine(std::string(rules::kMaxLineText, '1')));
    EXPECT_FALSE(decodeLine(std::string(rules::kMaxLineText + 2, '1')));
}

TEST(PlayLine, ReplayScoresMovesAndStopsAtTheFirstPressThatIsNone) {
    // Column 0 holds 0 0 1 from the bottom, column 1 holds 1: pressing (0,0) removes two beads,
    // then the 1s meet at the bottom and the board ends after them.
    const std::string board = boardtest::columns({"001", "1"});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> line;
        PlayLineReplay::Fault fault;
        int faultAt, score, beads;
        bool ended;
    };
    const Case cases[] = {
        {"no press", {}, PlayLineReplay::Fault::None, -1, 0, 0, false},
        {"one move", {0}, PlayLineReplay::Fault::None, -1, 6, 2, false},
        {"to the end", {1, 0}, PlayLineReplay::Fault::None, -1, 12, 4, true},
        {"a bead alone", {2}, PlayLineReplay::Fault::LoneBead, 0, 0, 0, false},
        {"an empty cell", {0, 55}, PlayLineReplay::Fault::EmptyCell, 1, 6, 2, false},
        {"three presses on four beads", {0, 0, 0}, PlayLineReplay::Fault::TooLong, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayLineReplay replay = replayLine(board, c.line);
        EXPECT_EQ(replay.fault, c.fault);
        EXPECT_EQ(replay.faultAt, c.faultAt);
        EXPECT_EQ(replay.score, c.score);
        EXPECT_EQ(replay.beadsCleared, c.beads);
        EXPECT_EQ(replay.ended, c.ended);
    }
    // Six beads allow three presses; here the board ends after two, so the third comes after the end.
    const PlayLineReplay after = replayLine(boardtest::columns({"0011", "2", "3"}), std::vector<std::uint8_t>{0, 0, 0});
    EXPECT_EQ(after.fault, PlayLineReplay::Fault::AfterEnd);
    EXPECT_EQ(after.faultAt, 2);
    EXPECT_EQ(after.score, 12);
    EXPECT_EQ(replayLine("123", {}).fault, PlayLineReplay::Fault::BadBoard);
}

}  // namespace
