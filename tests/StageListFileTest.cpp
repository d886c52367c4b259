// The stage-list files: the 21-character line, the block files written whole through the
// cipher, and the reader that restores progress, recounts stars and rebuilds the totals.
#include "persist/StageListFile.h"

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "StagesFixture.h"
#include "stages/StageSet.h"

namespace {

using persist::StageListLine;
using Kind = persist::StageListLine::Kind;

TEST(StageListLineFormat, WritesFixedWidthZeroPaddedFields) {
    BeadListData1 r(1234, 0, true, 0);
    EXPECT_EQ(persist::formatStageListLine(3, r), "000030000000000012341");
    r = BeadListData1(2147483647, 99999, false, 3);
    EXPECT_EQ(persist::formatStageListLine(19999, r), "199999999921474836470");
    // A value that does not fit its column would be misread later: refused instead.
    EXPECT_THROW(persist::formatStageListLine(3, BeadListData1(-1, 0, true, 0)), persist::StageListLineError);
    EXPECT_THROW(persist::formatStageListLine(3, BeadListData1(0, 100000, true, 0)), persist::StageListLineError);
    EXPECT_THROW(persist::formatStageListLine(-1, BeadListData1()), persist::StageListLineError);
}

TEST(StageListLineFormat, ReadsLinesByTheirLength) {
    struct Case {
        const char* plain;
        Kind kind;
        int idx, beads, score;
        bool open;
    };
    const Case cases[] = {
        {"", Kind::Skip, 0, 0, 0, false},
        {"7", Kind::Skip, 0, 0, 0, false},
        {"00012", Kind::Reset, 12, 0, 0, false},
        {"000120000000000", Kind::Reset, 12, 0, 0, false},  // 15 characters
        {"000120000300000500001", Kind::Full, 12, 3, 50000, true},
        {"000120000300000500000", Kind::Full, 12, 3, 50000, false},
        {"00012000030000050000Y", Kind::Full, 12, 3, 50000, false},  // anything but "1" is locked
        {"00012000030000050000 ", Kind::Full, 12, 3, 50000, false},
        {"00012000030000050000\xC3\xA9", Kind::Full, 12, 3, 50000, false},
        {"000120000300000500001trailing", Kind::Full, 12, 3, 50000, true},
        {"  012   03     500001", Kind::Full, 12, 3, 50000, true},  // the integer parser takes spaces
    };
    for (const Case& c : cases) {
        const StageListLine line = persist::parseStageListLine(c.plain);
        EXPECT_EQ(line.kind, c.kind) << c.plain;
        if (c.kind == Kind::Skip) continue;
        EXPECT_EQ(line.stageIdx, c.idx) << c.plain;
        EXPECT_EQ(line.beadclearcount, c.beads) << c.plain;
        EXPECT_EQ(line.score, c.score) << c.plain;
        EXPECT_EQ(line.lockflag, c.open) << c.plain;
    }
    for (const char* bad : {"12", "0001", "0000000000000000", "00012000030000050000", "0001x000030000050000",
                            "00012000-30000050000", "000120000300000-50001",
                            "\xC3\xA9"
                            "0012000030000050000",
                            "00012-000300000500001", "0001200003-0000500001"}) {  // well-formed negatives
        EXPECT_THROW(persist::parseStageListLine(bad), persist::StageListLineError) << bad;
    }
}

// ---- Files ------------------------------------------------------------------------------

class StageListFiles : public stagestest::StagesFixture {
protected:
    void SetUp() override {
        StagesFixture::SetUp();
        buildScene(false);
    }
    static std::string line(int idx, int beads, int score, bool open) {
        return persist::formatStageListLine(idx, BeadListData1(score, beads, open, 0));
    }
};

TEST_F(StageListFiles, FreshInstallReadsNothing) {
    EXPECT_TRUE(mgr->FileBeadStageListLoad());
    EXPECT_EQ(ClsData::G_TotScore, 0);
    EXPECT_EQ(ClsData::G_TotBeadClearCount, 0);
    EXPECT_EQ(ClsData::G_CurrStarS, 0);
    EXPECT_EQ(ClsData::G_CurrStarB, 0);
    EXPECT_EQ(ClsData::G_LockStageS, -1);
    EXPECT_EQ(ClsData::G_LockStageB, -1);
    EXPECT_TRUE(BeadListData::G_StageListS[0].lockflag);
    EXPECT_FALSE(BeadListData::G_StageListS[1].lockflag);
    EXPECT_TRUE(BeadListData::G_StageListB[0].lockflag);
    EXPECT_EQ(errorLog(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder_));
}

TEST_F(StageListFiles, ASaveRewritesTheWholeBlockHoldingTheStage) {
    struct Case {
        int mode, stage, fileNumber, lines, firstIdx;
        const char* name;
    };
    const Case cases[] = {
        {1, 0, 1, 500, 0, "SSwpqa9l3zsd1d1xsd9g0vfxS01.icfg"},
        {1, 4650, 10, 300, 4500, "SSwpqa9l3zsd1d1xsd9g0vfxS10.icfg"},
        {2, 1999, 4, 500, 1500, "BBwpqa9l3zsd1d1xsd9g0vfxB04.icfg"},
    };
    for (const Case& c : cases) {
        ClsData::G_GameMode = c.mode;
        auto table = stages::tableOfMode(c.mode);
        table[static_cast<size_t>(c.stage)] =
            BeadListData1(c.mode == gamemode::kStageS ? 150 : 0, c.mode == gamemode::kStageB ? 42 : 0, true, 1);
        mgr->FileBeadStageListSave(c.stage);
        ASSERT_TRUE(engine::fileExists(dataFolder_ + "/" + c.name)) << c.name;
        const auto plain = plainLines(c.mode == gamemode::kStageS, c.fileNumber);
        ASSERT_EQ(plain.size(), static_cast<size_t>(c.lines)) << c.name;
        for (size_t i = 0; i < plain.size(); ++i) {
            const int idx = c.firstIdx + static_cast<int>(i);
            ASSERT_EQ(plain[i], persist::formatStageListLine(idx, table[static_cast<size_t>(idx)])) << c.name;
        }
        EXPECT_EQ(plain[static_cast<size_t>(c.stage - c.firstIdx)],
                  c.mode == gamemode::kStageS ? line(c.stage, 0, 150, true) : line(c.stage, 42, 0, true));
        // Each line is one cipher line of a 21-byte plain line.
        for (const std::string& cipher : engine::splitLines(engine::readWholeFile(dataFolder_ + "/" + c.name)))
            ASSERT_EQ(cipher.size(), 64u);
    }
    EXPECT_EQ(plainLines(true, 1)[1], line(1, 0, 0, false));
    EXPECT_EQ(errorLog(), "");
}

TEST_F(StageListFiles, OtherModesWriteNothing) {
    for (const int mode : {gamemode::kMenu, gamemode::kEndless}) {
        ClsData::G_GameMode = mode;
        mgr->FileBeadStageListSave(0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder_));
}

TEST_F(StageListFiles, AFailedSaveLogsAndLeavesTheOldFileAndTheRecords) {
    ClsData::G_GameMode = gamemode::kStageS;
    BeadListData::G_StageListS[12].score = 5000;
    mgr->FileBeadStageListSave(12);
    const std::string before = engine::readWholeFile(BeadListMgr::StageListFilePath(true, 1));
    BeadListData::G_StageListS[13].score = -5;  // cannot be written as a line
    mgr->FileBeadStageListSave(12);
    EXPECT_EQ(engine::readWholeFile(BeadListMgr::StageListFilePath(true, 1)), before);
    EXPECT_NE(errorLog().find("::BeadListMgr::BeadStageListSave error="), std::string::npos);
    EXPECT_EQ(BeadListData::G_StageListS[13].score, -5);

    std::filesystem::remove_all(dataFolder_);  // folder gone: logged to the console only
    mgr->FileBeadStageListSave(12);
    EXPECT_FALSE(engine::fileExists(BeadListMgr::StageListFilePath(true, 1)));
}

TEST_F(StageListFiles, ReadsBackWhatWasSavedWithStarsRecountedAndTotals) {
    ClsData::G_GameMode = gamemode::kStageS;
    BeadListData::G_StageListS[12] = BeadListData1(50000, 0, true, 0);
    BeadListData::G_StageListS[3] = BeadListData1(150, 0, true, 0);
    BeadListData::G_StageListS[700] = BeadListData1(0, 0, true, 0);
    mgr->FileBeadStageListSave(12);
    mgr->FileBeadStageListSave(700);
    ClsData::G_GameMode = gamemode::kStageB;
    BeadListData::G_StageListB[5] = BeadListData1(0, 25, true, 0);
    mgr->FileBeadStageListSave(5);

    mgr->StageListInit();  // as after a restart
    mgr->XmlLoadData_S(stagestest::definitionsText(stagestest::stageRange(0, 29, 1)));
    mgr->XmlLoadData_B(stagestest::definitionsText(stagestest::stageRange(0, 29, 2)));
    EXPECT_TRUE(mgr->FileBeadStageListLoad());
    const BeadListData1& r = BeadListData::G_StageListS[12];
    EXPECT_EQ(r.score, 50000);
    EXPECT_TRUE(r.lockflag);
    EXPECT_EQ(r.starcnt, 3);
    EXPECT_EQ(BeadListData::G_StageListS[3].starcnt, 1);
    // Stage 700 has no definition: with no thresholds to reach it earns no star.
    EXPECT_EQ(BeadListData::G_StageListS[700].starcnt, 0);
    EXPECT_EQ(ClsData::G_LockStageS, 700);
    EXPECT_EQ(ClsData::G_TotScore, 50150);
    EXPECT_EQ(ClsData::G_CurrStarS, 3 + 1);
    EXPECT_EQ(BeadListData::G_StageListB[5].starcnt, 2);
    EXPECT_EQ(ClsData::G_LockStageB, 5);
    EXPECT_EQ(ClsData::G_TotBeadClearCount, 25);
}

TEST_F(StageListFiles, ReadingTwiceGivesTheSameTotals) {
    ClsData::G_GameMode = gamemode::kStageS;
    for (int i = 0; i < 30; ++i) BeadListData::G_StageListS[static_cast<size_t>(i)].score = 10 * i;
    mgr->FileBeadStageListSave(0);
    ASSERT_TRUE(mgr->FileBeadStageListLoad());
    const int score = ClsData::G_TotScore, stars = ClsData::G_CurrStarS, lock = ClsData::G_LockStageS;
    ASSERT_TRUE(mgr->FileBeadStageListLoad());
    EXPECT_EQ(ClsData::G_TotScore, score);
    EXPECT_EQ(ClsData::G_CurrStarS, stars);
    EXPECT_EQ(ClsData::G_LockStageS, lock);
    EXPECT_EQ(score, 4350);
}

// ---- Damaged files: load, one stage end, every record survives ----------------------------

// Root reads any file whatever its permissions: the read then runs under a file-system user that
// permissions do stop (setfsuid is per thread and undone at the end of the scope).
class ReadAsAnotherUser {
public:
    explicit ReadAsAnotherUser(std::string folder) : folder_(std::move(folder)), root_(::geteuid() == 0) {
        if (!root_) return;
        ::chmod(folder_.c_str(), 0777);  // so that user can still set the file aside
        ::setfsuid(65534);
    }
    ~ReadAsAnotherUser() {
        if (!root_) return;
        ::setfsuid(0);
        ::chmod(folder_.c_str(), 0700);
    }

private:
    std::string folder_;
    bool root_;
};

std::string encipherUnderAnotherKey(const std::string& plain) {
    const persist::BuildConfig saved = persist::BuildConfig::current();
    persist::BuildConfig::setCurrent(testsupport::TestSandbox::withKey("AnotherKeyText16"));
    AesEncryptor::resetForTests();
    const std::string cipher = AesEncryptor::Encrypt(plain, ClsData::G_EncryptFlag);
    persist::BuildConfig::setCurrent(saved);
    AesEncryptor::resetForTests();
    return cipher;
}

struct DamageCase {
    const char* name;
    // The S file "01" as stored, built from the cipher lines of stages 0 to 7 (stage i: score 100 + i, open).
    std::function<std::string(std::vector<std::string> lines)> damage;
    std::set<int> read;  // the stages whose lines are read
    bool unreadable = false;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class StageListDamage : public StageListFiles, public testing::WithParamInterface<DamageCase> {
protected:
    std::vector<std::string> keptAside() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder_))
            if (entry.path().filename().string().starts_with("SSwpqa9l3zsd1d1xsd9g0vfxS01.icfg.unreadable-"))
                found.push_back(entry.path());
        return found;
    }
    void restart() {
        mgr->StageListInit();
        mgr->XmlLoadData_S(stagestest::definitionsText(stagestest::stageRange(0, 29, 1)));
    }
};

TEST_P(StageListDamage, LoadOneStageEndEveryRecordSurvives) {
    const DamageCase& c = GetParam();
    std::vector<std::string> lines;
    for (int i = 0; i < 8; ++i)
        lines.push_back(AesEncryptor::Encrypt(line(i, 0, 100 + i, true), ClsData::G_EncryptFlag));
    const std::string stored = c.damage(lines);
    engine::writeFileAtomically(BeadListMgr::StageListFilePath(true, 1), stored);
    writePlainLines(true, 2, {line(500, 0, 7, true)});
    restart();

    if (c.unreadable) {
        ::chmod(BeadListMgr::StageListFilePath(true, 1).c_str(), 0);
        ::chmod(BeadListMgr::StageListFilePath(true, 2).c_str(), 0644);  // the other file stays readable
        ReadAsAnotherUser reader(dataFolder_);
        EXPECT_TRUE(mgr->FileBeadStageListLoad());
    } else {
        EXPECT_TRUE(mgr->FileBeadStageListLoad());
    }
    const auto scoreWritten = [&c](int i) { return i == 0 && std::string(c.name) == "DuplicateLines" ? 300 : 100 + i; };
    // Each line read restores its stage, whatever came before it; the next file is read too.
    int total = 7, stars = 0;
    for (int i = 0; i < 8; ++i) {
        const bool read = c.read.contains(i);
        const int score = scoreWritten(i);
        EXPECT_EQ(BeadListData::G_StageListS[static_cast<size_t>(i)].score, read ? score : 0) << "stage " << i;
        if (read) total += score, stars += score >= 300 ? 3 : 1;
    }
    EXPECT_EQ(BeadListData::G_StageListS[500].score, 7);
    EXPECT_EQ(ClsData::G_TotScore, total);
    EXPECT_EQ(ClsData::G_CurrStarS, stars) << "no line counts twice";
    EXPECT_TRUE(std::any_of(console.begin(), console.end(), [](const std::string& l) {
        return l.starts_with("BeadListMgr::FileBeadStageListLoadSub=") && l.find("kept as") != std::string::npos;
    }));
    EXPECT_TRUE(ClsData::G_SaveDataUnreadable) << "the player is told";

    // What the file held is aside, byte for byte, before any save.
    const auto aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    ::chmod(aside[0].c_str(), 0600);
    EXPECT_EQ(engine::readWholeFile(aside[0]), stored);

    // One stage end rewrites the block from memory.
    ClsData::G_GameMode = gamemode::kStageS;
    ClsData::G_CurrScore = 999;
    mgr->StageEnd(2);
    EXPECT_EQ(engine::readWholeFile(aside[0]), stored);

    // After a restart every record read comes back from the live file, with the new result, and
    // nothing is found damaged again.
    ClsData::G_SaveDataUnreadable = false;
    restart();
    EXPECT_TRUE(mgr->FileBeadStageListLoad());
    EXPECT_FALSE(ClsData::G_SaveDataUnreadable);
    EXPECT_EQ(keptAside().size(), 1u);
    for (int i = 0; i < 8; ++i) {
        const int expected = i == 2 ? 999 : c.read.contains(i) ? scoreWritten(i) : 0;
        EXPECT_EQ(BeadListData::G_StageListS[static_cast<size_t>(i)].score, expected) << "stage " << i;
    }
    EXPECT_EQ(BeadListData::G_StageListS[500].score, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageListDamage,
    testing::Values(
        DamageCase{"BadLine",
                   [](std::vector<std::string> l) {
                       l[4] = "not base64 at all!";
                       return joined(l);
                   },
                   {0, 1, 2, 3, 5, 6, 7}},
        DamageCase{"NegativeScore",
                   [](std::vector<std::string> l) {
                       l[4] = AesEncryptor::Encrypt("0000400000-0000000551", ClsData::G_EncryptFlag);
                       return joined(l);
                   },
                   {0, 1, 2, 3, 5, 6, 7}},
        DamageCase{"BlankLine",
                   [](std::vector<std::string> l) {
                       l[4] = "";
                       return joined(l);
                   },
                   {0, 1, 2, 3, 5, 6, 7}},
        DamageCase{"AnotherKey",
                   [](std::vector<std::string> l) {
                       l[4] = encipherUnderAnotherKey(persist::formatStageListLine(4, BeadListData1(104, 0, true, 0)));
                       return joined(l);
                   },
                   {0, 1, 2, 3, 5, 6, 7}},
        DamageCase{"ShuffledLines",
                   [](std::vector<std::string> l) {
                       std::swap(l[3], l[4]);
                       return joined(l);
                   },
                   {0, 1, 2, 5, 6, 7}},
        DamageCase{"DuplicateLines",
                   [](std::vector<std::string>) {
                       return joined(std::vector<std::string>(
                           100, AesEncryptor::Encrypt(persist::formatStageListLine(0, BeadListData1(300, 0, true, 0)),
                                                      ClsData::G_EncryptFlag)));
                   },
                   {0}},
        DamageCase{"UnreadableFile", [](std::vector<std::string> l) { return joined(l); }, {}, true},
        DamageCase{
            "LargerThanItsFormat",
            [](std::vector<std::string> l) { return joined(l) + std::string(persist::kMaxStageFileBytes, '\n'); },
            {}}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(StageListFiles, AShortLineClearsItsStageAndLocksIt) {
    BeadListData1& r = BeadListData::G_StageListS[2];
    r.score = 900, r.beadclearcount = 9, r.lockflag = true, r.starcnt = 3;
    BeadListData::G_StageListS[3].score = 33;  // its plain line is empty: kept as it is
    writePlainLines(true, 1, {line(0, 0, 120, true), line(1, 0, 0, true), "00002", "", "x", line(5, 0, 0, false)});
    ASSERT_TRUE(mgr->FileBeadStageListLoad());
    EXPECT_EQ(r.score, 0);
    EXPECT_EQ(r.beadclearcount, 0);
    EXPECT_FALSE(r.lockflag);
    EXPECT_EQ(r.starcnt, 0);
    EXPECT_EQ(BeadListData::G_StageListS[3].score, 33);
    EXPECT_EQ(ClsData::G_LockStageS, 1);
    EXPECT_EQ(ClsData::G_CurrStarS, 1);
    EXPECT_EQ(errorLog(), "");
}

TEST_F(StageListFiles, WithTheSwitchOffTheFilesHoldPlainLines) {
    ClsData::G_EncryptFlag = false;
    ClsData::G_GameMode = gamemode::kStageB;
    BeadListData::G_StageListB[1] = BeadListData1(0, 17, true, 0);
    mgr->FileBeadStageListSave(1);
    const auto raw = engine::splitLines(engine::readWholeFile(BeadListMgr::StageListFilePath(false, 1)));
    ASSERT_EQ(raw.size(), 500u);
    EXPECT_EQ(raw[1], "000010001700000000001");
    mgr->StageListInit();
    ASSERT_TRUE(mgr->FileBeadStageListLoad());
    EXPECT_EQ(BeadListData::G_StageListB[1].beadclearcount, 17);
    EXPECT_TRUE(BeadListData::G_StageListB[1].lockflag);
    EXPECT_EQ(ClsData::G_TotBeadClearCount, 17);
}

TEST_F(StageListFiles, HugeValuesDoNotOverflowTheTotals) {
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i) lines.push_back(line(i, 0, 2147483647, true));
    writePlainLines(true, 1, lines);
    ASSERT_TRUE(mgr->FileBeadStageListLoad());
    EXPECT_EQ(ClsData::G_TotScore, 2147483647);
}

}  // namespace
