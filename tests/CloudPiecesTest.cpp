// The texts of the cloud copy and of the service replies: pieces, slot data, scores, versions.
#include "services/CloudPieces.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "services/ServiceTexts.h"
#include "persist/BeadListData.h"

namespace {

using namespace services;

TEST(CloudStagePiece, BuildsRecordsUpToTheFirstStageNotReached) {
    std::vector<BeadListData1> table(6, BeadListData1(0, 0, false, 0));
    table[0] = BeadListData1(1234, 0, true, 1);
    table[1] = BeadListData1(0, 77, false, 0);  // played once, then locked again: still reached
    table[2] = BeadListData1(0, 0, true, 0);    // open, not played
    table[4] = BeadListData1(5, 0, true, 0);    // beyond the gap: not sent
    EXPECT_EQ(buildStageSetPiece(table), "000000000000000012341 000010007700000000000 000020000000000000001 ");
    table[0] = BeadListData1(0, 0, false, 0);
    EXPECT_EQ(buildStageSetPiece(table), "");
}

TEST(CloudStagePiece, ReadsBackWhatWasBuiltAndCountsEveryPart) {
    std::vector<BeadListData1> table(3, BeadListData1(0, 0, false, 0));
    table[0] = BeadListData1(2147483647, 99999, true, 3);
    table[1] = BeadListData1(10, 0, false, 0);
    table[1].bestline = "0412";
    ASSERT_EQ(buildStageSetPiece(table), "000009999921474836471 000010000000000000100:0412 ");
    const StageSetPiece piece = parseStageSetPiece(buildStageSetPiece(table), 3);
    ASSERT_EQ(piece.records.size(), 2u);
    EXPECT_EQ(piece.partCount, 3);  // the trailing space leaves an empty last part
    EXPECT_EQ(piece.records[0].score, 2147483647);
    EXPECT_EQ(piece.records[0].beadclearcount, 99999);
    EXPECT_TRUE(piece.records[0].open);
    EXPECT_EQ(piece.records[1].stageIdx, 1);
    EXPECT_FALSE(piece.records[1].open);
    EXPECT_EQ(piece.records[0].line, "");
    EXPECT_EQ(piece.records[1].line, "0412");

    EXPECT_EQ(parseStageSetPiece("", 3).partCount, 1);
    EXPECT_EQ(parseStageSetPiece("  ", 3).partCount, 3);
    EXPECT_TRUE(parseStageSetPiece("  ", 3).records.empty());
    // Anything but "1" in the last column reads as locked.
    EXPECT_FALSE(parseStageSetPiece("00000000000000000000x", 3).records[0].open);
}

TEST(CloudStagePiece, RejectsEveryPartThatIsNotAStageOfTheSet) {
    for (const std::string bad : {"0000000000000000000001",   // 22 characters
                                  "00000000000000000000",     // 20
                                  "0000a000000000000000001",  // letter
                                  "-0000000000000000000001",
                                  "000000000021474836481 ",                        // score beyond int
                                  "000030000000000000001 ",                        // stage 3 of a set of 3
                                  "000010000000000000001 ",                        // stage 1 in the place of stage 0
                                  "000000000000000000001 000000000000000000001 ",  // stage 0 twice
                                  "000000000000000000001\t000010000000000000001",
                                  "000000000000000000001:",      // a mark without a line
                                  "000000000000000000001:041",   // half a press
                                  "000000000000000000001:04x2",  // not digits
                                  "000000000000000000001;0412"}) {
        EXPECT_THROW(parseStageSetPiece(bad, 3), CloudPieceError) << bad;
    }
}

TEST(CloudEndlessPiece, EveryDigitCountsInTheBest) {
    EXPECT_EQ(parseEndlessPiece("000000012345"), 12345);
    EXPECT_EQ(parseEndlessPiece("999999999999"), 999999999999);
    EXPECT_EQ(parseEndlessPiece("0000000123459"), 123459);
    for (const char* bad : {"", "12345", "00000001234x", " 00000012345", "-00000012345"})
        EXPECT_THROW(parseEndlessPiece(bad), CloudPieceError) << bad;
}

TEST(CloudSettingsPiece, OnlyACharacterOneMeansOn) {
    const SettingsPiece s = parseSettingsPiece("10212");
    EXPECT_TRUE(s.music);
    EXPECT_FALSE(s.effects);
    EXPECT_TRUE(s.testMode);
    EXPECT_FALSE(s.noAdverts);  // "2" is off
    EXPECT_TRUE(parseSettingsPiece("0101106").noAdverts);
    EXPECT_THROW(parseSettingsPiece("1111"), CloudPieceError);
}

TEST(CloudSlotData, InvalidUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string r = "\xEF\xBF\xBD";
    for (const Case& c :
         std::vector<Case>{{"plain", "plain"},
                           {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                           {"a\xFF"
                            "b",
                            "a" + r + "b"},
                           {"\xC3", r},  // cut short
                           {"\xE2\x82"
                            "x",
                            r + "x"},                // cut short before a letter
                           {"\xC0\xAF", r},          // overlong
                           {"\xED\xA0\x80", r},      // surrogate
                           {"\xF4\x90\x80\x80", r},  // beyond U+10FFFF
                           {std::string("\0z", 2), std::string("\0z", 2)}}) {
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(utf8Text(bytes), c.text);
    }
    EXPECT_EQ(utf8Bytes("é"), (std::vector<std::uint8_t>{0xC3, 0xA9}));
}

TEST(ServiceScoreText, FormattedScoresReadBack) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (std::int64_t v : {std::int64_t{0}, std::int64_t{999}, std::int64_t{1000}, std::int64_t{-1234567}, max, min})
        EXPECT_EQ(parseFormattedScore(formatGroupedScore(v)), v) << v;
    EXPECT_EQ(formatGroupedScore(1234567), "1,234,567");
    EXPECT_EQ(parseFormattedScore(" 42 "), 42);
    EXPECT_EQ(parseFormattedScore("+5"), 5);
    for (const char* bad : {"", "-", ",1", "1,", "1,,2", "1.5", "1e3", "١٢", "9,223,372,036,854,775,808"})
        EXPECT_EQ(parseFormattedScore(bad), std::nullopt) << bad;
}

TEST(ServiceVersionText, ComparesTheFirstThenTheSecondNumber) {
    struct Case {
        const char* installed;
        const char* published;
        VersionOffer offer;
    };
    for (const Case& c : std::vector<Case>{{"1.2.3", "1.2.3", VersionOffer::Current},
                                           {"1.2.3", "1.2.3 ", VersionOffer::Nothing},
                                           {"1.2.3", "10.0.0", VersionOffer::MajorUpdate},
                                           {"1.2.3", " 2 .0.0", VersionOffer::MajorUpdate},
                                           {"1.9.3", "1.10.0", VersionOffer::MinorUpdate},
                                           {"3.0.0", "2.1.0", VersionOffer::MinorUpdate},
                                           {"1.2.3", "1.2.3.4", VersionOffer::Nothing},
                                           {"1.2", "2.0.0", VersionOffer::Nothing},
                                           {"1.2.3", "1..3", VersionOffer::Nothing},
                                           {"1.2.3", "99999999999.0.0", VersionOffer::Nothing},
                                           {"1.2.3", "", VersionOffer::Nothing}}) {
        EXPECT_EQ(compareVersions(c.installed, c.published), c.offer) << c.installed << " / " << c.published;
    }
    EXPECT_EQ(parseWholeNumber(" -7 "), -7);
    EXPECT_EQ(parseWholeNumber("2147483648"), std::nullopt);
}

}  // namespace
