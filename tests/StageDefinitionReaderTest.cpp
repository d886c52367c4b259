// The packaged stage definitions: the reader's failure rules on the text, and the loading
// routine that reads S, then B, through the packaged-file request.
#include "persist/StageDefinitionReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "StagesFixture.h"

namespace {

using persist::StageDefinitionError;
using stagestest::definitionsText;
using stagestest::StageDef;

class DefinitionReader : public testing::Test {
protected:
    void SetUp() override { table.assign(50, BeadListData1(0, 0, false, 0)); }
    // "defined/refused" of one read
    std::string read(const std::string& text) {
        const persist::DefinitionRead r = persist::readStageDefinitions(text, table);
        return std::to_string(r.defined) + "/" + std::to_string(r.refused);
    }
    std::vector<BeadListData1> table;
};

TEST_F(DefinitionReader, FillsDefinitionFieldsOfTheNamedSlotsOnly) {
    table[3] = BeadListData1(777, 12, true, 2);
    StageDef d{3};
    d.colors = 6, d.kind = 2, d.v1 = 11, d.v2 = 22, d.v3 = 33, d.board = "0123456789", d.clear = "Great";
    EXPECT_EQ(read(definitionsText({d, StageDef{0}})), "2/0");
    const BeadListData1& r = table[3];
    EXPECT_EQ(r.colorcnt, 6);
    EXPECT_EQ(r.savekind, 2);
    EXPECT_EQ(r.savevalue, 11);
    EXPECT_EQ(r.savevalue2, 22);
    EXPECT_EQ(r.savevalue3, 33);
    EXPECT_EQ(r.beaddata, "0123456789");
    EXPECT_EQ(r.clearflag, "Great");
    // Progress fields are not the reader's.
    EXPECT_EQ(r.score, 777);
    EXPECT_EQ(r.beadclearcount, 12);
    EXPECT_TRUE(r.lockflag);
    EXPECT_EQ(r.starcnt, 2);
    EXPECT_TRUE(table[0].hasBoard());
    EXPECT_FALSE(table[1].hasBoard());  // never named: stays undefined
}

TEST_F(DefinitionReader, TheLaterOfTwoElementsWithOneIndexRemains) {
    StageDef first{5}, second{5};
    first.v1 = 1, second.v1 = 2, second.clear = "second";
    read(definitionsText({first, second}));
    EXPECT_EQ(table[5].savevalue, 2);
    EXPECT_EQ(table[5].clearflag, "second");
}

TEST_F(DefinitionReader, AnIndexOutsideTheTableIsAnErrorForThatStageOnly) {
    for (const int bad : {50, 51, -1}) {
        SetUp();
        EXPECT_EQ(read(definitionsText({StageDef{2}, StageDef{bad}, StageDef{4}})), "2/1") << bad;
        EXPECT_TRUE(table[2].hasBoard());
        EXPECT_TRUE(table[4].hasBoard()) << "children after the bad index are read";
    }
    // The last slot of the table is inside it.
    EXPECT_EQ(read(definitionsText({StageDef{49}})), "1/0");
    EXPECT_TRUE(table[49].hasBoard());
}

TEST_F(DefinitionReader, ATextWithoutByteOrderMarkLosesItsFirstBracketAndFails) {
    EXPECT_THROW(read(definitionsText({StageDef{0}}, false)), StageDefinitionError);
    EXPECT_FALSE(table[0].hasBoard());
    // Without a declaration the root's own "<" is the character lost.
    EXPECT_THROW(read("<BeadList><S idx=\"0\"/></BeadList>"), StageDefinitionError);
    // Any single first character is dropped, whatever its width.
    EXPECT_EQ(read("x<BeadList/>"), "0/0");
    EXPECT_EQ(read("\xC3\xA9<BeadList/>"), "0/0");
    EXPECT_THROW(read(""), StageDefinitionError);
}

TEST_F(DefinitionReader, AChildThatCannotBeReadIsRefusedAloneAndLeavesNoHalfRecord) {
    const std::string good = stagestest::stageElement(StageDef{1});
    const std::string attrs =
        " ColorCount=\"5\" SaveKind=\"1\" SaveValue=\"1\" SaveValue2=\"2\" SaveValue3=\"3\" BeadData=\"11\" ClearFlag=\"c\"";
    struct Case {
        const char* what;
        std::string child;
    };
    const std::vector<Case> cases = {
        {"missing attribute",
         "<S idx=\"7\" ColorCount=\"5\" SaveKind=\"1\" SaveValue=\"1\" SaveValue2=\"2\" BeadData=\"1\" ClearFlag=\"c\"/>"},
        {"idx not a number", "<S idx=\"seven\"" + attrs + "/>"},
        {"threshold not a number",
         "<S idx=\"7\" ColorCount=\"5\" SaveKind=\"1\" SaveValue=\"1\" SaveValue2=\"2x\" SaveValue3=\"3\" BeadData=\"1\" ClearFlag=\"c\"/>"},
        {"threshold beyond 32 bits",
         "<S idx=\"7\" ColorCount=\"5\" SaveKind=\"1\" SaveValue=\"1\" SaveValue2=\"2147483648\" SaveValue3=\"3\" BeadData=\"1\" ClearFlag=\"c\"/>"},
        {"comment in the root", "<!-- a note -->"},
        {"text in the root", "stray text"},
        {"processing instruction", "<?pi data?>"},
        {"cdata", "<![CDATA[x]]>"},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string text =
            "\xEF\xBB\xBF<BeadList>\n" + good + c.child + stagestest::stageElement(StageDef{9}) + "</BeadList>";
        EXPECT_EQ(read(text), "2/1") << c.what;
        EXPECT_TRUE(table[1].hasBoard()) << c.what;
        EXPECT_TRUE(table[9].hasBoard()) << c.what << ": the children after it are read";
        EXPECT_EQ(table[7].savevalue, 0) << c.what << ": no half-written record";
    }
}

TEST_F(DefinitionReader, RootsThatYieldNothingAreNotErrors) {
    for (const char* text :
         {"\xEF\xBB\xBF<Other><S idx=\"0\"/></Other>", "\xEF\xBB\xBF<BeadList/>",
          "\xEF\xBB\xBF<BeadList>\n   \n</BeadList>", "\xEF\xBB\xBF<BeadList xmlns=\"urn:x\"><S/></BeadList>"}) {
        EXPECT_EQ(read(text), "0/0") << text;
    }
    for (const BeadListData1& r : table) EXPECT_FALSE(r.hasBoard());
}

TEST_F(DefinitionReader, AttributesAreTakenAsTheParserReturnsThem) {
    const std::string text =
        "\xEF\xBB\xBF<BeadList><Stage ClearFlag=\"Tom &amp; Jerry &lt;3&gt;  ok\" BeadData=\"9919\" "
        "SaveValue3=\" -30 \" SaveValue2=\"+20\" SaveValue=\"\t10\n\" SaveKind=\"1\" ColorCount=\"007\" "
        "idx=\" 4 \"/></BeadList>";
    read(text);
    EXPECT_EQ(table[4].clearflag, "Tom & Jerry <3>  ok");
    EXPECT_EQ(table[4].beaddata, "9919");
    EXPECT_EQ(table[4].colorcnt, 7);
    EXPECT_EQ(table[4].savevalue, 10);  // a tab or line feed inside a value is normalised to a space
    EXPECT_EQ(table[4].savevalue2, 20);
    EXPECT_EQ(table[4].savevalue3, -30);
}

TEST_F(DefinitionReader, RefusesDocumentTypesAndMalformedText) {
    EXPECT_THROW(read("\xEF\xBB\xBF<!DOCTYPE BeadList [<!ENTITY a \"aaaa\">]><BeadList/>"), StageDefinitionError);
    EXPECT_THROW(read("\xEF\xBB\xBF<BeadList><S idx=\"0\"></BeadList>"), StageDefinitionError);
    EXPECT_THROW(read("\xEF\xBB\xBF<BeadList><S idx=\"0\" idx=\"1\"/></BeadList>"), StageDefinitionError);
}

TEST(DefinitionIntegers, FollowTheSigned32BitParser) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {{"0", true, 0},
                          {" 12 ", true, 12},
                          {"-2147483648", true, INT32_MIN},
                          {"2147483647", true, INT32_MAX},
                          {"2147483648", false, 0},
                          {"+5", true, 5},
                          {"", false, 0},
                          {"  ", false, 0},
                          {"-", false, 0},
                          {"1 2", false, 0},
                          {"0x10", false, 0},
                          {"--1", false, 0},
                          {"00000000000000000000042", true, 42},
                          {"\v7\f", true, 7}};
    for (const Case& c : cases) {
        if (c.ok) {
            EXPECT_EQ(persist::parseInt32(c.text, "n"), c.value) << c.text;
        } else {
            EXPECT_THROW(persist::parseInt32(c.text, "n"), StageDefinitionError) << c.text;
        }
    }
}

// ---- The loading routine through the packaged-file request ---------------------------------

using LoadingRoutine = stagestest::StagesFixture;

TEST_F(LoadingRoutine, ReadsBothSetsOnLaterFramesAfterTheRecordsExist) {
    buildScene();
    EXPECT_TRUE(mgr->definitionsLoadFinished());
    EXPECT_TRUE(BeadListData::G_StageListS[29].hasBoard());
    EXPECT_EQ(BeadListData::G_StageListB[29].savevalue3, 30);
    EXPECT_FALSE(BeadListData::G_StageListS[30].hasBoard());
    EXPECT_TRUE(BeadListData::G_StageListS[0].lockflag);
    EXPECT_FALSE(BeadListData::G_StageListS[1].lockflag);
}

TEST_F(LoadingRoutine, EachSetLoadsOrFailsOnItsOwnAndAFailureIsLogged) {
    struct Case {
        const char* what;
        std::string sText;
        bool writeS;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"no byte-order mark", definitionsText(stagestest::stageRange(0, 3, 1), false), true, "not well-formed"},
        {"no stage readable", "\xEF\xBB\xBF<BeadList><S idx=\"0\"/></BeadList>", true, "defines no stage"},
        {"missing file", "", false, "cannot fetch"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (c.writeS)
            writeDefinitionFile("BeadListData_S.xml", c.sText);
        else
            std::filesystem::remove(root_ / "assets" / "BeadListData_S.xml");
        buildScene();
        step(5);
        EXPECT_TRUE(mgr->definitionsLoadFinished()) << c.what;
        EXPECT_FALSE(mgr->definitionsReadable(1)) << c.what;
        EXPECT_TRUE(mgr->definitionsReadable(2)) << c.what;
        EXPECT_TRUE(BeadListData::G_StageListB[29].hasBoard()) << c.what << ": the B set is read all the same";
        EXPECT_NE(errorLog().find("::BeadListMgr::XmlLoadData_S="), std::string::npos) << c.what;
        EXPECT_NE(errorLog().find(c.logged), std::string::npos) << c.what << ": " << errorLog();
        EXPECT_EQ(errorLog().find("XmlLoadData_B"), std::string::npos) << c.what;
    }
}

TEST_F(LoadingRoutine, AnIndexOutsideTheSTableIsLoggedAndTheOtherStagesRead) {
    auto s = stagestest::stageRange(0, 2, 1);
    s.push_back(StageDef{4800});
    s.push_back(StageDef{-1});
    s.push_back(StageDef{3});
    writeDefinitions(s, stagestest::stageRange(0, 1999, 2));
    buildScene();
    EXPECT_TRUE(BeadListData::G_StageListS[2].hasBoard());
    EXPECT_TRUE(BeadListData::G_StageListS[3].hasBoard());
    EXPECT_TRUE(mgr->definitionsReadable(1));
    EXPECT_TRUE(BeadListData::G_StageListB[1999].hasBoard());
    EXPECT_NE(errorLog().find("::BeadListMgr::XmlLoadData_S=2 stage element(s)"), std::string::npos) << errorLog();
}

TEST_F(LoadingRoutine, LoadsTheShippedDefinitionFiles) {
    const std::string assets = std::string(LUMEN_SOURCE_DIR) + "/assets/";
    if (!engine::fileExists(assets + "BeadListData_S.xml") || !engine::fileExists(assets + "BeadListData_B.xml"))
        GTEST_SKIP() << "the shipped definition files are not generated yet";
    for (const char* name : {"BeadListData_S.xml", "BeadListData_B.xml"})
        writeDefinitionFile(name, engine::readWholeFile(assets + name));
    buildScene();
    for (const auto& r : BeadListData::G_StageListS) {
        ASSERT_EQ(r.beaddata.size(), 100u);
        ASSERT_EQ(r.savekind, 1);
        ASSERT_LE(r.savevalue, r.savevalue2);
        ASSERT_LE(r.savevalue2, r.savevalue3);
    }
    for (const auto& r : BeadListData::G_StageListB) {
        ASSERT_EQ(r.beaddata.size(), 100u);
        ASSERT_EQ(r.savekind, 2);
    }
}

}  // namespace
