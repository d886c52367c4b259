// Stage results during and after play: stars as thresholds are crossed, the first pass that
// opens the next stage and writes its file, best results and the totals.
#include <gtest/gtest.h>

#include <filesystem>

#include "StagesFixture.h"
#include "persist/StageListFile.h"

namespace {

class StageResults : public stagestest::StagesFixture {
protected:
    void SetUp() override {
        StagesFixture::SetUp();
        auto s = stagestest::stageRange(0, 29, 1);
        s.push_back(stagestest::StageDef{4799});
        auto b = stagestest::stageRange(0, 29, 2);
        b.push_back(stagestest::StageDef{1999, 5, 2, 10, 20, 30});
        writeDefinitions(s, b);
        buildScene();
        ClsData::G_TotStarS = 3 * BeadListData::kStageCountS;
        ClsData::G_TotStarB = 3 * BeadListData::kStageCountB;
    }
    // Choosing a set, then starting a stage of it, as the stage start does.
    void startStage(int mode, int stage) {
        ClsData::G_GameMode = mode;
        mgr->PageSetting(1);
        ClsData::G_CurrStage = stage;
        ClsData::G_CurrScore = 0;
        ClsData::G_CurrBeadClearCount = 0;
        mgr->SetStageHScore(stage);
    }
    // One group removal that brings the game to these measures.
    void removal(int score, int beads = 0) {
        ClsData::G_CurrScore = score;
        ClsData::G_CurrBeadClearCount = beads;
        info->SprMode1LblScore->text = "untouched";
        info->SprMode2LblScore->text = "untouched";
        mgr->CheckStageSave(ClsData::G_CurrStage);
    }
    bool starTextRefreshed() const { return info->SprMode1LblScore->text != "untouched"; }
    std::string savedLine(bool setS, int stage) {
        const std::string path = BeadListMgr::StageListFilePath(setS, stage / 500 + 1);
        if (!engine::fileExists(path)) return "(no file)";
        return plainLines(setS, stage / 500 + 1).at(static_cast<size_t>(stage % 500));
    }
    static std::string line(int idx, int beads, int score, bool open) {
        return persist::formatStageListLine(idx, BeadListData1(score, beads, open, 0));
    }
    const BeadListData1& s(int i) const { return BeadListData::G_StageListS[static_cast<size_t>(i)]; }
};

TEST_F(StageResults, FirstGameTo250ThenReplaysTo150And320) {
    startStage(gamemode::kStageS, 0);
    removal(60);
    EXPECT_EQ(s(0).starcnt, 0);
    EXPECT_FALSE(s(1).lockflag);
    EXPECT_TRUE(starTextRefreshed()) << "a stage still without stars refreshes the star text";
    EXPECT_EQ(savedLine(true, 0), "(no file)");

    removal(120);  // passes 100: a star, the next stage opens, the file is written with the result so far
    EXPECT_EQ(s(0).starcnt, 1);
    EXPECT_EQ(ClsData::G_CurrStarS, 1);
    EXPECT_EQ(info->SprMode1LblScore->text, "1/14,400");
    EXPECT_TRUE(s(1).lockflag);
    EXPECT_EQ(ClsData::G_LockStageS, 1);
    EXPECT_EQ(savedLine(true, 0), line(0, 0, 120, true));
    EXPECT_EQ(savedLine(true, 1), line(1, 0, 0, true));
    EXPECT_EQ(ClsData::G_TotScore, 120);

    removal(250);
    EXPECT_EQ(s(0).starcnt, 2);
    EXPECT_EQ(ClsData::G_CurrStarS, 2);
    EXPECT_EQ(savedLine(true, 0), line(0, 0, 120, true)) << "no write between the first pass and the end";

    mgr->StageEnd(0);  // end of the board
    mgr->StageEnd(0);  // return to the list
    EXPECT_EQ(s(0).score, 250);
    EXPECT_EQ(ClsData::G_TotScore, 250);
    EXPECT_EQ(savedLine(true, 0), line(0, 0, 250, true));

    startStage(gamemode::kStageS, 0);
    EXPECT_EQ(ClsData::G_HCurrScore, 250);
    removal(150);
    EXPECT_FALSE(starTextRefreshed());
    EXPECT_EQ(s(0).starcnt, 2);
    EXPECT_EQ(ClsData::G_LockStageS, 1);
    std::filesystem::remove(BeadListMgr::StageListFilePath(true, 1));
    mgr->StageEnd(0);
    EXPECT_EQ(s(0).score, 250);
    EXPECT_EQ(ClsData::G_TotScore, 250);
    EXPECT_EQ(savedLine(true, 0), line(0, 0, 250, true)) << "written again at the end of play";

    startStage(gamemode::kStageS, 0);
    removal(320);
    EXPECT_EQ(s(0).starcnt, 3);
    EXPECT_EQ(ClsData::G_CurrStarS, 3);
    mgr->StageEnd(0);
    EXPECT_EQ(s(0).score, 320);
    EXPECT_EQ(ClsData::G_TotScore, 320);
    removal(400);
    EXPECT_FALSE(starTextRefreshed()) << "three stars: nothing more to award";
}

TEST_F(StageResults, StarsByThresholdsIncludingTwoInOneRemoval) {
    struct Case {
        int from, to, stars;
    };
    const Case cases[] = {{0, 99, 0}, {0, 100, 1}, {0, 200, 2}, {0, 310, 3}, {150, 299, 2}, {0, 300, 3}};
    int stage = 0;
    for (const Case& c : cases) {
        ++stage;
        BeadListData::G_StageListS[static_cast<size_t>(stage)].lockflag = true;
        startStage(gamemode::kStageS, stage);
        const int before = ClsData::G_CurrStarS;
        removal(c.from);
        const int afterFirst = ClsData::G_CurrStarS;
        removal(c.to);
        EXPECT_EQ(s(stage).starcnt, c.stars) << c.from << "->" << c.to;
        EXPECT_EQ(ClsData::G_CurrStarS - before, c.stars) << "the total grows by exactly the increase";
        EXPECT_LE(afterFirst, ClsData::G_CurrStarS);
    }
}

TEST_F(StageResults, TheLastStageOfASetOpensNothing) {
    BeadListData::G_StageListS[4799].lockflag = true;
    startStage(gamemode::kStageS, 4799);
    removal(100);
    EXPECT_EQ(ClsData::G_LockStageS, 4800);
    EXPECT_EQ(s(4799).starcnt, 1);
    EXPECT_EQ(savedLine(true, 4799), "(no file)");
    mgr->StageEnd(4799);
    EXPECT_EQ(plainLines(true, 10).size(), 300u);
    EXPECT_EQ(savedLine(true, 4799), line(4799, 0, 100, true));

    BeadListData::G_StageListB[1999].lockflag = true;
    startStage(gamemode::kStageB, 1999);
    removal(0, 10);
    EXPECT_EQ(ClsData::G_LockStageB, 2000);
}

TEST_F(StageResults, ABStageCountsBeadsClearedOnly) {
    startStage(gamemode::kStageB, 0);
    removal(5000, 9);
    EXPECT_EQ(BeadListData::G_StageListB[0].starcnt, 0);
    EXPECT_FALSE(BeadListData::G_StageListB[1].lockflag);
    removal(6000, 12);
    EXPECT_EQ(BeadListData::G_StageListB[0].starcnt, 1);
    EXPECT_EQ(ClsData::G_CurrStarB, 1);
    EXPECT_TRUE(BeadListData::G_StageListB[1].lockflag);
    mgr->StageEnd(0);
    EXPECT_EQ(BeadListData::G_StageListB[0].beadclearcount, 12);
    EXPECT_EQ(BeadListData::G_StageListB[0].score, 0);
    EXPECT_EQ(ClsData::G_TotBeadClearCount, 12);
    EXPECT_EQ(savedLine(false, 0), line(0, 12, 0, true));
    EXPECT_EQ(info->SprMode2LblScore->text, "1/6,000");
}

TEST_F(StageResults, AStageOfTheOtherKindEarnsNoStarButPassesByItsOwnMeasure) {
    BeadListData::G_StageListS[5].savekind = 2;  // an S stage judged by beads cleared
    BeadListData::G_StageListS[5].lockflag = true;
    startStage(gamemode::kStageS, 5);
    removal(1000, 150);
    EXPECT_EQ(s(5).starcnt, 0);
    EXPECT_TRUE(starTextRefreshed());
    EXPECT_TRUE(s(6).lockflag);
}

TEST_F(StageResults, OutsideTheStageSetsNothingHappens) {
    for (const int mode : {gamemode::kMenu, gamemode::kEndless}) {
        ClsData::G_GameMode = mode;
        ClsData::G_CurrStage = 0;
        ClsData::G_CurrScore = 1000;
        mgr->CheckStageSave(0);
        mgr->StageEnd(0);
    }
    EXPECT_EQ(s(0).score, 0);
    EXPECT_EQ(s(0).starcnt, 0);
    EXPECT_FALSE(s(1).lockflag);
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder_));
    // Indices outside the set are ignored rather than read past the table.
    ClsData::G_GameMode = gamemode::kStageS;
    mgr->PageSetting(1);
    for (const int bad : {-1, 4800, 100000}) {
        mgr->CheckStageSave(bad);
        mgr->StageEnd(bad);
        mgr->SetStageHScore(bad);
        EXPECT_FALSE(mgr->_lockflag(bad));
    }
}

TEST_F(StageResults, StageStartCopiesTheStoredBestsAndRefreshesThePanel) {
    BeadListData::G_StageListS[11].score = 12345;
    BeadListData::G_StageListS[11].beadclearcount = 7;
    BeadListData::G_StageListS[11].lockflag = true;
    startStage(gamemode::kStageS, 11);
    EXPECT_EQ(ClsData::G_HCurrScore, 12345);
    EXPECT_EQ(ClsData::G_HCurrBeadClearCount, 7);
    EXPECT_EQ(info->LblStageInfo->text, "12");
    EXPECT_EQ(info->LblHScore->text, "12,345");
    EXPECT_TRUE(mgr->_lockflag(11));
    removal(20000);
    EXPECT_EQ(ClsData::G_HCurrScore, 12345) << "not raised during the game";
}

}  // namespace
