#include "rules/BoardText.h"

#include <gtest/gtest.h>

using rules::BoardTextError;
using rules::parseBoardTexts;

TEST(BoardText, ReadsBoardsSeparatedByBlankLinesTopRowFirst) {
    const auto boards = parseBoardTexts("1 2 3\n4 5 6\n\n\n0 0\r\n8 7\r\n");
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].cols, 3);
    EXPECT_EQ(boards[0].rows, 2);
    // Cell index col * rows + row, row 0 at the bottom: the bottom row is "4 5 6".
    EXPECT_EQ(boards[0].cells, (std::vector<int>{4, 1, 5, 2, 6, 3}));
    EXPECT_EQ(boards[1].firstLine, 5);
    EXPECT_EQ(boards[1].cells, (std::vector<int>{8, 0, 7, 0}));
}

// Stage layouts have holes and shapes: 9 is an empty cell in both forms, and a stage's layout
// digits read as one square board, the first digits being the leftmost column from the bottom.
TEST(BoardText, ReadsEmptyCellsAndStageLayoutLines) {
    const auto boards = parseBoardTexts("9 2\n1 9\n\n0123456789012345\n4 5\n6 7\n");
    ASSERT_EQ(boards.size(), 3u);
    EXPECT_EQ(boards[0].cells, (std::vector<int>{1, 9, 9, 2}));
    EXPECT_EQ(boards[1].cols, 4);
    EXPECT_EQ(boards[1].rows, 4);
    EXPECT_EQ(boards[1].firstLine, 4);
    EXPECT_EQ(boards[1].cells, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(boards[2].cells, (std::vector<int>{6, 4, 7, 5}));
    EXPECT_EQ(boards[2].firstLine, 5);
}

TEST(BoardText, RejectsWhatIsNotABoardNamingTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1 2\n3 x\n", "line 2"},  {"1 2\n3 10\n", "line 2"},  {"1 2\n0123456789012345x\n", "line 2"},
        {"1 2\n3 -1\n", "line 2"}, {"1 2 3\n4 5\n", "line 2"}, {"1 2\n3 4 5\n", "line 2"},
        {"\n\n  \n", "no board"},  {"", "no board"},
    };
    for (const auto& c : cases) {
        try {
            parseBoardTexts(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const BoardTextError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}
