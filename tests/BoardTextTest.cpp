#include "rules/BoardText.h"

#include <gtest/gtest.h>

using lumen::game::BoardTextError;
using lumen::game::parseBoardTexts;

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

TEST(BoardText, RejectsWhatIsNotABoardNamingTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1 2\n3 x\n", "line 2"},
        {"1 2\n3 9\n", "line 2"},
        {"1 2\n3 -1\n", "line 2"},
        {"1 2 3\n4 5\n", "line 2"},
        {"1 2\n3 4 5\n", "line 2"},
        {"\n\n  \n", "no board"},
        {"", "no board"},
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
