// The endless mode: refill of emptied columns from removed pieces, undo beside the refill, and
// the best-score file with its cipher line.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include "rules/BoardRules.h"
#include "persist/EndlessFile.h"
#include "tests/BoardFixture.h"

namespace {

using boardtest::columnOf;
using boardtest::columns;

// Column 0 all colour 0, column 1 all colour 3, the rest alternating 1 and 2; only the two
// first columns hold groups.
std::string twoColumnGroups() {
    std::string digits(100, '0');
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r)
            digits[static_cast<size_t>(c * 10 + r)] = c == 0   ? '0'
                                                      : c == 1 ? '3'
                                                               : static_cast<char>('1' + (c + r) % 2);
    return digits;
}

class EndlessBoard : public boardtest::BoardFixture {
protected:
    // An endless game on a known layout: the reset and the start's colouring, without the draw.
    void startEndlessWith(const std::string& digits) {
        ClsData::G_GameMode = gamemode::kEndless;
        board->InitializeBlock(false);
        run(0.3);
        ClsData::G_EndlessCurrScore = 0;
        board->BeadLogData.clear();
        board->BeadTurnList.clear();
        for (size_t i = 0; i < digits.size(); ++i) board->coloridx[i] = digits[i] - '0';
        board->AllBlockColorSet();
        board->BeadTurnList.push_back(BeadTurnData{0, 0, board->coloridx});
    }

    // No piece stands in two cells, and each piece on the board knows its own bead number.
    void expectDistinctPieces() {
        std::set<int> seen;
        for (const BeadPosData& c : board->BeadPosList) {
            if (c.state == BeadPosData::EMPTY) continue;
            EXPECT_TRUE(seen.insert(c.idx).second) << "bead " << c.idx << " twice";
            EXPECT_EQ(board->BaseBeadList[static_cast<size_t>(c.idx)]->mData.idx, c.idx);
        }
    }

    std::string endlessFileLine() {
        const auto lines = engine::splitLines(engine::readWholeFile(BeadMgr::EndlessFilePath()));
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? std::string() : AesEncryptor::DecryptString(lines[0], ClsData::G_EncryptFlag);
    }
};

// ---- Refill --------------------------------------------------------------------------------

TEST_F(EndlessBoard, FirstEmptiedColumnStaysEmptyAndTheNextRemovalFillsIt) {
    std::string digits = twoColumnGroups();
    for (int row = 2; row < 10; ++row) digits[static_cast<size_t>(10 + row)] = static_cast<char>('1' + (1 + row) % 2);
    startEndlessWith(digits);  // column 0 all 0s, a pair of 3s at the foot of column 1
    pressRelease(0, 0);
    EXPECT_EQ(ClsData::G_EndlessCurrScore, 110);
    EXPECT_EQ(ClsData::G_CurrScore, 0);
    EXPECT_EQ(columnOf(layout(), 9), "9999999999");  // no piece is free yet
    run(0.35);
    pressRelease(0, 0);  // the pair, now in column 0
    EXPECT_EQ(ClsData::G_EndlessCurrScore, 116);
    const std::string refilled = columnOf(layout(), 9);
    EXPECT_EQ(refilled.find_first_not_of("0123"), std::string::npos) << refilled;
    // The move's record is the layout before the refill.
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(board->BeadTurnList.back().turncoloridx[static_cast<size_t>(90 + row)], 9);
    expectDistinctPieces();
    run(0.35);
    for (int row = 0; row < 10; ++row) {
        const BaseBead& bead = beadIn(9, row);
        EXPECT_EQ(bead.object().localPosition().xy(), board->homePosition(9, row));
        EXPECT_EQ(bead.object().localScale().xy(), (engine::Vec2{1, 1}));
        EXPECT_EQ(bead.mState, BaseBead::EMPTY);
    }
}

TEST_F(EndlessBoard, NoRefillWithoutACompletelyEmptyColumn) {
    // Many empty cells (their pieces are free once their shrink has ended), but every column
    // keeps a bead after the move.
    const std::string digits = columns({"112", "2", "1", "2", "1", "2", "1", "2", "1", "2"});
    startEndlessWith(digits);
    run(0.35);
    ASSERT_GE(board->GetEmptyBaseBeadList(), 0);
    pressRelease(0, 0);
    auto rules = rules::BoardRules::fromDigits(digits);
    rules->press(0, 0);
    EXPECT_EQ(layout(), rules->toDigits());
}

TEST_F(EndlessBoard, PieceRestoredByUndoIsNeverHandedOutWhileOnTheBoard) {
    startEndlessWith(twoColumnGroups());
    pressRelease(0, 0);  // removes pieces 0..9
    run(0.35);
    board->UndoAllBlockColorSet();
    run(0.35);
    // The restored pieces stand at rest on their cells, no longer marked free.
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(board->cell(0, row).idx, row);
        EXPECT_EQ(beadIn(0, row).mState, BaseBead::IDLE);
    }
    pressRelease(1, 0);  // the column of 3s empties column 1; column 9 is refilled if it can be
    expectDistinctPieces();
    EXPECT_EQ(columnOf(layout(), 0), "0000000000");
    EXPECT_EQ(columnOf(layout(), 9), "9999999999");
    run(0.35);
    pressRelease(0, 0);  // empties column 0; the 3s' pieces are free now and fill column 8
    expectDistinctPieces();
    EXPECT_EQ(columnOf(layout(), 8).find('9'), std::string::npos);
    EXPECT_EQ(columnOf(layout(), 9), "9999999999");
}

TEST_F(EndlessBoard, PiecesBeingRemovedAgainAfterUndoAreNotFreeUntilTheirShrinkEnds) {
    startEndlessWith(twoColumnGroups());
    pressRelease(0, 0);
    run(0.35);
    board->UndoAllBlockColorSet();
    run(0.35);
    pressRelease(0, 0);  // pieces 0..9 again, still marked MATCH_END from the undo's glide
    EXPECT_EQ(columnOf(layout(), 9), "9999999999");
    expectDistinctPieces();
}

TEST_F(EndlessBoard, PieceHiddenByUndoAndThenRefilledKnowsItsBeadNumber) {
    std::string digits = twoColumnGroups();
    for (int row = 0; row < 10; ++row) {
        digits[static_cast<size_t>(10 + row)] = row < 2 ? '3' : static_cast<char>('1' + (1 + row) % 2);
        digits[static_cast<size_t>(20 + row)] = '4';
    }
    startEndlessWith(digits);  // 0s, then a pair of 3s, then 4s, then alternating 1 and 2
    pressRelease(0, 0);        // column 9 is left empty
    run(0.35);
    pressRelease(0, 0);  // the 3s; column 9 is refilled with the pieces of the 0s
    ASSERT_EQ(columnOf(layout(), 9).find('9'), std::string::npos);
    board->UndoAllBlockColorSet();  // hides the pieces of column 9 with bead number -1
    run(0.35);
    pressRelease(1, 0);  // the 4s: columns 8 and 9 are empty, and column 8 takes those pieces
    EXPECT_EQ(columnOf(layout(), 8).find('9'), std::string::npos);
    expectDistinctPieces();
    pressRelease(8, 0);  // a refilled piece plays like any other
    expectDistinctPieces();
}

TEST_F(EndlessBoard, UndoThenRefillLeavesEveryCellNamingItsOwnPieceAndEveryGroupPlayable) {
    startEndlessWith(twoColumnGroups());
    pressRelease(0, 0);  // the 0s; column 9 empty, their pieces still shrinking
    run(0.35);
    pressRelease(0, 0);  // the 3s; column 8 refilled from the 0s' pieces
    run(0.35);
    board->UndoAllBlockColorSet();  // back to column 9 empty
    for (const BeadPosData& c : board->BeadPosList) {
        if (c.state == BeadPosData::EMPTY) {
            EXPECT_EQ(c.idx, -1) << "an emptied cell holds no piece";
        }
    }
    run(0.35);
    pressRelease(0, 0);  // the 3s again: the refill hands out the pieces undo hid
    run(0.35);
    expectDistinctPieces();
    for (int col = 0; col < 10; ++col)
        for (int row = 0; row < 10; ++row) {
            const BeadPosData& c = board->cell(col, row);
            if (c.state == BeadPosData::EMPTY) continue;
            board->FindIdxToRow(c.idx);
            EXPECT_EQ(board->Selcol * 10 + board->Selrow, col * 10 + row) << "the press on bead " << c.idx;
        }
    // Every refilled group plays: a press on one removes it.
    for (int col = 0; col < 10; ++col)
        for (int row = 0; row + 1 < 10; ++row)
            if (board->cellColour(col, row) != 9 && board->cellColour(col, row) == board->cellColour(col, row + 1)) {
                const std::string before = layout();
                pressRelease(col, row);
                EXPECT_NE(layout(), before) << "group at " << col << " " << row;
                return;
            }
    FAIL() << "the refill left no group to press";
}

TEST_F(EndlessBoard, UndoTakesBackTheMovesEndlessPointsSoPressAndUndoCannotRaiseTheBest) {
    startEndlessWith(twoColumnGroups());
    pressRelease(0, 0);  // ten beads: 110 points
    ASSERT_EQ(ClsData::G_EndlessCurrScore, 110);
    run(0.35);
    board->UndoAllBlockColorSet();
    EXPECT_EQ(ClsData::G_EndlessCurrScore, 0);
    EXPECT_EQ(ClsData::G_CurrScore, 0) << "no score goes below zero";
    EXPECT_EQ(ClsData::G_CurrBeadClearCount, 0);
    run(0.35);
    pressRelease(0, 0);
    EXPECT_EQ(ClsData::G_EndlessCurrScore, 110);
    EXPECT_EQ(persist::endlessfile::parseBest(endlessFileLine()), 110);
}

// ---- The endless file ----------------------------------------------------------------------

TEST_F(EndlessBoard, RunningScorePastTheBestIsWrittenAsTwelveDigits) {
    startEndlessWith(columns({"00", "1", "2"}));
    ClsData::G_EndlessHCurrScore = 40;
    ClsData::G_EndlessCurrScore = 44;
    pressRelease(0, 0);
    EXPECT_EQ(ClsData::G_EndlessCurrScore, 50);
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 40);  // the best in memory moves only at the end
    EXPECT_EQ(endlessFileLine(), "000000000050");
}

TEST_F(EndlessBoard, ScoreEqualToTheBestLeavesTheFileUntouched) {
    engine::writeFileAtomically(BeadMgr::EndlessFilePath(), "previous\n");
    startEndlessWith(columns({"00", "1", "2"}));
    ClsData::G_EndlessHCurrScore = 50;
    ClsData::G_EndlessCurrScore = 44;
    pressRelease(0, 0);
    EXPECT_EQ(engine::readWholeFile(BeadMgr::EndlessFilePath()), "previous\n");
}

TEST_F(EndlessBoard, FileIsNeverWrittenInTheStageModes) {
    for (int mode : {gamemode::kMenu, gamemode::kStageS, gamemode::kStageB}) {
        ClsData::G_GameMode = mode;
        ClsData::G_EndlessCurrScore = 100;
        ClsData::G_EndlessHCurrScore = 0;
        BeadMgr::FileEndLessSave();
        EXPECT_FALSE(engine::fileExists(BeadMgr::EndlessFilePath())) << "mode " << mode;
    }
}

TEST_F(EndlessBoard, SavedBestLoadsBack) {
    ClsData::G_GameMode = gamemode::kEndless;
    ClsData::G_EndlessCurrScore = 987654321012;
    BeadMgr::FileEndLessSave();
    ClsData::G_EndlessHCurrScore = 5;
    EXPECT_TRUE(BeadMgr::FileEndLessLoad());
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 987654321012);
    EXPECT_TRUE(errorLog().empty()) << errorLog();
}

TEST_F(EndlessBoard, MissingFileLeavesTheBest) {
    ClsData::G_EndlessHCurrScore = 123;
    EXPECT_FALSE(BeadMgr::FileEndLessLoad());
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 123);
    EXPECT_TRUE(errorLog().empty());
}

// A file not read whole is kept aside byte for byte (the next short game cannot overwrite the
// best it holds), the best that could be read is written back, and the player is told.
TEST_F(EndlessBoard, DamagedFileIsKeptAsideAndTheBestReadIsWrittenBack) {
    struct Case {
        const char* what;
        std::vector<std::string> plainLines;  // enciphered before writing, unless raw
        bool raw;
        long long best;  // -1: none read, the file is not written back
    };
    const std::vector<Case> cases = {
        {"not a cipher line", {"@@@ not base64 @@@"}, true, -1},
        {"cut cipher line", {"AAAAAAAAAAAAAAAAAAAAAA=="}, true, -1},
        {"blank line", {""}, true, -1},
        {"eleven characters", {"00000000123"}, false, -1},
        {"ten characters that are no number", {"best=12345"}, false, -1},
        {"a best then a short text", {"000000000077", "x"}, false, 77},
        {"an empty text", {""}, false, -1},
        {"letters in the number", {"00000000abc0"}, false, -1},
        {"a digit cut off is not a best", {"000000001234x"}, false, -1},
        {"negative best", {"-00000000077"}, false, -1},
        {"past 64 bits", {"99999999999999999999"}, false, -1},
        {"good line then a bad one", {"000000000077", "0000x0000000"}, false, 77},
        {"bad line then a good one", {"0000x0000000", "000000000078"}, false, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dataDir());
        std::filesystem::create_directories(dataDir());
        ClsData::G_SaveDataUnreadable = false;
        std::string content;
        for (const std::string& line : c.plainLines)
            content += (c.raw ? line : AesEncryptor::Encrypt(line, ClsData::G_EncryptFlag)) + "\n";
        engine::writeFileAtomically(BeadMgr::EndlessFilePath(), content);
        ClsData::G_EndlessHCurrScore = 7;
        EXPECT_FALSE(BeadMgr::FileEndLessLoad());
        EXPECT_EQ(ClsData::G_EndlessHCurrScore, c.best < 0 ? 7 : c.best);
        EXPECT_NE(errorLog().find("::BeadMgr::FileEndLessLoad="), std::string::npos);
        EXPECT_TRUE(ClsData::G_SaveDataUnreadable);
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir()))
            if (entry.path().filename().string().starts_with("upl8wse9ds3sfsd2.icfg.unreadable-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(engine::readWholeFile(aside[0]), content);
        if (c.best < 0)
            EXPECT_FALSE(engine::fileExists(BeadMgr::EndlessFilePath()));
        else
            EXPECT_EQ(endlessFileLine(), persist::endlessfile::formatBest(c.best));
    }
}

TEST_F(EndlessBoard, ShortDecipheredLinesAreSkipped) {
    engine::writeFileAtomically(BeadMgr::EndlessFilePath(),
                                AesEncryptor::Encrypt("000000000321", ClsData::G_EncryptFlag) + "\n" +
                                    AesEncryptor::Encrypt("0123456789", ClsData::G_EncryptFlag) + "\n");
    EXPECT_TRUE(BeadMgr::FileEndLessLoad());
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 321);
}

// A file-size limit stops the write halfway, even for root; it is set in a child process so it
// touches nothing else of the test run.
TEST_F(EndlessBoard, FailedSaveKeepsThePreviousFile) {
    ClsData::G_GameMode = gamemode::kEndless;
    ClsData::G_EndlessCurrScore = 40;
    BeadMgr::FileEndLessSave();
    const std::string previous = engine::readWholeFile(BeadMgr::EndlessFilePath());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16;  // a cipher line is at least 44 characters
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        ClsData::G_EndlessCurrScore = 50;
        BeadMgr::FileEndLessSave();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10: the limit could not be set";
    EXPECT_EQ(engine::readWholeFile(BeadMgr::EndlessFilePath()), previous);
    EXPECT_EQ(endlessFileLine(), "000000000040");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir()))
        names.insert(entry.path().filename().string());
    names.erase("ErrorLog.log");
    EXPECT_EQ(names, std::set<std::string>{"upl8wse9ds3sfsd2.icfg"});
}

TEST(EndlessFileLine, TwelveDigitsZeroPaddedAndReadWithAllItsDigits) {
    EXPECT_EQ(persist::endlessfile::formatBest(0), "000000000000");
    EXPECT_EQ(persist::endlessfile::formatBest(1234), "000000001234");
    EXPECT_EQ(persist::endlessfile::formatBest(999999999999), "999999999999");
    EXPECT_EQ(persist::endlessfile::formatBest(1000000000000), "1000000000000");
    EXPECT_THROW(persist::endlessfile::formatBest(-1), std::invalid_argument);
    EXPECT_EQ(persist::endlessfile::parseBest("000000001234"), 1234);
    EXPECT_EQ(persist::endlessfile::parseBest("1000000000000"), 1000000000000);
    EXPECT_EQ(persist::endlessfile::parseBest("9223372036854775807"), 9223372036854775807LL);
    for (const char* bad : {"00000000123", "0000000012a4", " 00000001234", "+00000001234", "------------",
                            "-00000001234", "000000001234 and more", "9223372036854775808"})
        EXPECT_THROW(persist::endlessfile::parseBest(bad), std::invalid_argument) << bad;
}

}  // namespace
