// The stage table the browser build reads: written from the packaged XML, it reads back into
// exactly the records the XML gives, and a damaged line is refused on its own.
#include "persist/StageTableText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "persist/BeadListData.h"

namespace {

// Compares the fields that a definition supplies and leaves out play results such as score and
// lockflag. The size check is an ASSERT so that b is not indexed past its end; on failure it
// leaves this helper only, not the calling test.
void expectSameDefinitions(const std::vector<BeadListData1>& a, const std::vector<BeadListData1>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        EXPECT_EQ(a[i].colorcnt, b[i].colorcnt);
        EXPECT_EQ(a[i].savekind, b[i].savekind);
        EXPECT_EQ(a[i].savevalue, b[i].savevalue);
        EXPECT_EQ(a[i].savevalue2, b[i].savevalue2);
        EXPECT_EQ(a[i].savevalue3, b[i].savevalue3);
        EXPECT_EQ(a[i].beaddata, b[i].beaddata);
        EXPECT_EQ(a[i].clearflag, b[i].clearflag);
    }
}

// Takes each packaged file from XML to records, from records to table text and back to records,
// then compares the two lists. Neither read may refuse a stage, and equal defined counts show that
// none was lost on the way.
TEST(StageTableText, ThePackagedSetsReadBackAsTheirXmlGivesThem) {
    for (const auto& [file, count] : {std::pair{"BeadListData_S.xml", BeadListData::kStageCountS},
                                      std::pair{"BeadListData_B.xml", BeadListData::kStageCountB}}) {
        SCOPED_TRACE(file);
        const std::string xml = engine::readWholeFile(std::string(LUMEN_SOURCE_DIR) + "/assets/" + file);
        // Both vectors are sized before reading, since the position in the vector is the stage
        // index and an index beyond it is refused.
        std::vector<BeadListData1> fromXml(static_cast<std::size_t>(count)), fromTable(fromXml.size());
        const persist::DefinitionRead xmlRead = persist::readStageDefinitions(xml, fromXml);
        ASSERT_EQ(xmlRead.refused, 0) << xmlRead.firstFault;
        const persist::DefinitionRead tableRead =
            persist::readStageTable(persist::formatStageTable(fromXml), fromTable);
        EXPECT_EQ(tableRead.defined, xmlRead.defined);
        EXPECT_EQ(tableRead.refused, 0) << tableRead.firstFault;
        expectSameDefinitions(fromXml, fromTable);
    }
}

TEST(StageTableText, ClearMessagesKeepTabsLineBreaksAndBackslashes) {
    std::vector<BeadListData1> table(3), back(3);
    table[1].colorcnt = 4, table[1].savekind = 2, table[1].savevalue = 5;
    table[1].beaddata = std::string(100, '1');
    // The last two characters are a backslash and the letter t, not a tab, so the written text has
    // to keep that pair distinct from a real tab.
    table[1].clearflag = "a\tb\nc\\d\re\\t";
    const std::string text = persist::formatStageTable(table);
    EXPECT_EQ(text.find('\t', text.rfind('\t') + 1), std::string::npos);  // no tab left in the message's field
    const persist::DefinitionRead read = persist::readStageTable(text, back);
    EXPECT_EQ(read.defined, 1);
    EXPECT_EQ(back[1].clearflag, table[1].clearflag);
    EXPECT_FALSE(back[0].hasBoard());  // undefined slots are left out and stay so
}

TEST(StageTableText, ADamagedLineIsRefusedAloneAndANonTableAsAWhole) {
    const std::string head = "\xEF\xBB\xBFlumen-stages 1\n";
    const std::string good = "0\t3\t1\t10\t20\t30\t0123\tWell done\n";
    struct Case {
        const char* what;
        std::string line;
    };
    // A good line has eight tab-separated fields: index, colour count, save kind, three
    // thresholds, board and message. The first two cases have seven and nine, and index 9 lies
    // outside the five slots of the table.
    for (const Case& c : {Case{"too few fields", "1\t3\t1\t10\t20\t30\t0123\n"},
                          Case{"too many fields", "1\t3\t1\t10\t20\t30\t0123\tok\textra\n"},
                          Case{"idx outside the set", "9\t3\t1\t10\t20\t30\t0123\tok\n"},
                          Case{"not a number", "1\tthree\t1\t10\t20\t30\t0123\tok\n"},
                          Case{"bad escape", "1\t3\t1\t10\t20\t30\t0123\tok\\q\n"}}) {
        SCOPED_TRACE(c.what);
        std::vector<BeadListData1> table(5);
        table[1].beaddata = "kept";
        // The good line comes first and must still be stored, so the counts are one defined and
        // one refused whatever the damage.
        const persist::DefinitionRead read = persist::readStageTable(head + good + c.line, table);
        EXPECT_EQ(read.defined, 1);
        EXPECT_EQ(read.refused, 1);
        EXPECT_FALSE(read.firstFault.empty());
        EXPECT_EQ(table[0].clearflag, "Well done");
        EXPECT_EQ(table[1].beaddata, "kept");  // the refused line wrote nothing
    }
    std::vector<BeadListData1> table(5);
    // A byte-order mark alone does not make a table: without the expected heading the read throws
    // instead of counting refused lines.
    EXPECT_THROW(persist::readStageTable("\xEF\xBB\xBF<?xml version=\"1.0\"?><BeadList/>", table),
                 persist::StageDefinitionError);
    EXPECT_THROW(persist::readStageTable("", table), persist::StageDefinitionError);
}

}  // namespace
