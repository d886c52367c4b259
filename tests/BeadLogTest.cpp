// The bead log of a game and the file the automatic player writes when it beats a stage's best.
#include <gtest/gtest.h>

#include <set>

#include "tests/BoardFixture.h"

namespace {

using boardtest::columns;

class BeadLogFile : public boardtest::BoardFixture {
protected:
    // Two groups that never touch: every automatic game takes exactly two moves.
    const std::string twoMoves = columns({"00", "1", "22"});

    std::vector<std::string> fileLines(const std::string& kind) {
        const std::string path = board->BeadLogFilePath(kind);
        if (!engine::fileExists(path)) return {};
        return engine::splitLines(engine::readWholeFile(path));
    }

    std::set<std::string> dataFiles() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir()))
            names.insert(entry.path().lexically_relative(dataDir()).string());
        names.erase("ErrorLog.log");
        return names;
    }

    // One cycle of the automatic run: reset, then one turn of the automatic player.
    void autoCycle() {
        board->InitializeBlock(false);
        board->AutoBeadClick();
    }
};

TEST_F(BeadLogFile, AutomaticGameOfTwoMovesWithABetterResultWritesFiveLines) {
    startStage(twoMoves);
    ClsData::G_Autoflag = true;
    BeadListData::G_StageListS[0].score = 5;
    autoCycle();
    EXPECT_EQ(ClsData::G_CurrScore, 12);
    EXPECT_EQ(ClsData::G_HCurrScore, 12);
    EXPECT_EQ(BeadListData::G_StageListS[0].score, 12);
    const auto lines = fileLines("SCORE");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(board->BeadLogFilePath("SCORE"), dataPath("Bead" + twoMoves + "SCORE.icfg"));
    EXPECT_EQ(lines[0], twoMoves);
    EXPECT_TRUE(lines[1].starts_with("Move(Selcol:")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("Move(Selcol:")) << lines[2];
    EXPECT_EQ(lines[3], "Score=12");
    EXPECT_EQ(lines[4], "Count=4");
}

TEST_F(BeadLogFile, CountSetWritesTheCountFileOnlyWhenTheBestBeadCountIsBeaten) {
    startStage(twoMoves, 2);
    ClsData::G_Autoflag = true;
    BeadListData::G_StageListB[0].beadclearcount = 4;  // equal: no file
    autoCycle();
    EXPECT_TRUE(fileLines("COUNT").empty());
    EXPECT_EQ(BeadListData::G_StageListB[0].beadclearcount, 4);

    BeadListData::G_StageListB[0].beadclearcount = 3;
    autoCycle();
    EXPECT_EQ(ClsData::G_HCurrBeadClearCount, 4);
    const auto lines = fileLines("COUNT");
    ASSERT_EQ(lines.size(), 5u);  // the moves of the game that beat the best, and no other
    EXPECT_EQ(lines[3], "Score=12");
    EXPECT_EQ(lines[4], "Count=4");
}

TEST_F(BeadLogFile, LaterBetterResultOverwritesTheFileWithTheMovesOfItsOwnGame) {
    startStage(twoMoves);
    ClsData::G_Autoflag = true;
    BeadListData::G_StageListS[0].score = 0;
    autoCycle();
    ASSERT_EQ(fileLines("SCORE").size(), 5u);
    BeadListData::G_StageListS[0].score = 0;
    autoCycle();
    const auto lines = fileLines("SCORE");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], twoMoves);
    EXPECT_EQ(lines[4], "Count=4");
}

// A long automatic run replays the stage thousands of times; its log and undo records hold one
// game at a time, so memory stays flat.
TEST_F(BeadLogFile, AutomaticGamesKeepOneGameOfLogAndUndoRecords) {
    for (const bool fromLayout : {true, false}) {
        startStage(twoMoves);
        if (!fromLayout) board->BeadLogData.clear();  // as a random start leaves it
        ClsData::G_Autoflag = true;
        for (int game = 0; game < 200; ++game) autoCycle();
        const std::size_t layoutLines = fromLayout ? 1 : 0;
        ASSERT_EQ(board->BeadLogData.size(), layoutLines + 2) << fromLayout;
        if (fromLayout) {
            EXPECT_EQ(board->BeadLogData.front(), twoMoves);
        }
        EXPECT_TRUE(board->BeadLogData.back().starts_with("Move(Selcol:")) << board->BeadLogData.back();
        EXPECT_EQ(board->BeadTurnList.size(), 3u) << fromLayout;  // the start record and two moves
    }
}

TEST_F(BeadLogFile, OrdinaryPlayWritesNoFile) {
    startStage(twoMoves);
    pressRelease(0, 0);
    pressRelease(1, 0);
    EXPECT_FALSE(board->AllFindMatchBead());
    EXPECT_EQ(dataFiles(), std::set<std::string>{});
}

TEST_F(BeadLogFile, FirstLineThatIsNotALayoutIsRefusedSoNothingIsWrittenOutside) {
    const std::string layout = twoMoves;
    struct Case {
        const char* what;
        std::vector<std::string> log;
        std::string kind;
    };
    const std::vector<Case> cases = {
        {"empty log", {}, "SCORE"},
        {"empty first line", {""}, "SCORE"},
        {"parent folder", {"/../../../tmp/lumen-escape"}, "SCORE"},
        {"separator", {"0123/4567"}, "SCORE"},
        {"short layout", {"0123456789"}, "SCORE"},
        {"layout with a slash", {layout.substr(0, 99) + "/"}, "SCORE"},
        {"kind with a path", {layout}, "/../x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->BeadLogData = c.log;
        const size_t before = errorLog().size();
        board->SaveBeadLogDataSub(c.kind);
        const std::string added = errorLog().substr(before);
        EXPECT_NE(added.find("::BeadMgr::SaveBeadLogData error="), std::string::npos) << added;
        EXPECT_EQ(dataFiles(), std::set<std::string>{});
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/lumen-escapeSCORE.icfg"));
}

}  // namespace
