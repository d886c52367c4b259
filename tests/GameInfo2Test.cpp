// The play panel texts: stage, best, target and its stars, swatches, star totals and the
// endless texts, with the "#,##0" grouping.
#include "stages/GameInfo2.h"

#include <gtest/gtest.h>

#include "StagesFixture.h"
#include "game/BlockColor.h"
#include "persist/NumberFormat.h"

namespace {

TEST(GroupedNumbers, UseThousandsSeparators) {
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0"},
                                                          {12, "12"},
                                                          {999, "999"},
                                                          {1000, "1,000"},
                                                          {12345, "12,345"},
                                                          {14400, "14,400"},
                                                          {-1000, "-1,000"},
                                                          {-999, "-999"},
                                                          {1234567890123, "1,234,567,890,123"},
                                                          {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(persist::formatGrouped(value), text) << value;
}

class PlayPanel : public stagestest::StagesFixture {
protected:
    void SetUp() override {
        StagesFixture::SetUp();
        buildScene();
    }
    // S stage 12 (index 11), thresholds 100 / 200 / 300, with a stored best, started.
    void showSStage(int best, bool open = true) {
        ClsData::G_GameMode = gamemode::kStageS;
        mgr->PageSetting(1);
        BeadListData1& r = BeadListData::G_StageListS[11];
        r.score = best;
        r.lockflag = open;
        ClsData::G_CurrStage = 11;
        mgr->SetStageHScore(11);
    }
};

TEST_F(PlayPanel, SStageExamples) {
    struct Case {
        int best;
        bool open;
        const char* target;
        const char* stars;
        const char* bestText;
    };
    const Case cases[] = {{250, true, "300", "110", "250"},   {12345, true, "Clear", "111", "12,345"},
                          {320, true, "Clear", "111", "320"}, {0, true, "100", "000", "0"},
                          {100, true, "200", "100", "100"},   {200, true, "300", "110", "200"},
                          {300, true, "Clear", "111", "300"}, {250, false, "100", "000", "250"}};
    for (const Case& c : cases) {
        showSStage(c.best, c.open);
        EXPECT_EQ(info->LblStageInfo->text, "12") << c.best;
        EXPECT_EQ(info->LblSaveKind->text, "Score") << c.best;
        EXPECT_EQ(info->LblSaveValue->text, c.target) << c.best << (c.open ? "" : " locked");
        EXPECT_EQ(targetStars(), c.stars) << c.best << (c.open ? "" : " locked");
        EXPECT_EQ(info->LblHScore->text, c.bestText) << c.best;
        EXPECT_EQ(info->SprScoreImg->spriteName, "SprScoreImg1");
        EXPECT_TRUE(info->SprStageSave->activeSelf());
        EXPECT_EQ(info->StageValue, c.best);
        EXPECT_EQ(info->LblClearMsg->text, "Well done");
        EXPECT_EQ(info->LblPageInfo->text, "1/240");
    }
}

TEST_F(PlayPanel, BStageShowsBeadsAndItsOwnPicture) {
    ClsData::G_GameMode = gamemode::kStageB;
    mgr->PageSetting(1);
    BeadListData1& r = BeadListData::G_StageListB[0];
    r.beadclearcount = 15;
    r.score = 777;
    ClsData::G_CurrStage = 0;
    mgr->SetStageHScore(0);
    EXPECT_EQ(info->LblSaveKind->text, "Bubble");
    EXPECT_EQ(info->LblSaveValue->text, "20");
    EXPECT_EQ(targetStars(), "100");
    EXPECT_EQ(info->LblHScore->text, "15");
    EXPECT_EQ(info->SprScoreImg->spriteName, "SprScoreImg2");
    EXPECT_EQ(info->LblPageInfo->text, "1/100");
}

TEST_F(PlayPanel, SwatchesFollowTheColourCount) {
    const std::pair<int, int> cases[] = {{5, 5}, {9, 8}, {8, 8}, {0, 0}, {-3, 0}, {1, 1}};
    for (const auto& [colours, shown] : cases) {
        BeadListData::G_StageListS[11].colorcnt = colours;
        showSStage(0);
        EXPECT_EQ(swatchesShown(), shown) << colours;
        EXPECT_EQ(ClsData::G_CurrStageColorCount, colours);
        for (int i = 0; i < shown; ++i) EXPECT_TRUE(info->swatch(i)->object().activeSelf()) << "in order from SprC00";
    }
    // They were coloured from the colour table when the panel started, and hidden.
    EXPECT_EQ(info->SprC04->tint, BlockColor::defaultColor(4));
}

TEST_F(PlayPanel, StarTotalsAndTheEndlessBest) {
    ClsData::G_TotStarS = 14400;
    ClsData::G_TotStarB = 6000;
    ClsData::G_GameMode = gamemode::kStageS;
    info->LblTotscore->text = "before";
    info->SetTextStar();
    EXPECT_EQ(info->SprMode1LblScore->text, "0/14,400");
    EXPECT_EQ(info->SprMode2LblScore->text, "0/6,000");
    EXPECT_EQ(info->SprMode3LblScore->text, "0");
    EXPECT_EQ(info->LblTotscore->text, "0/14,400");
    ClsData::G_GameMode = gamemode::kStageB;
    ClsData::G_CurrStarB = 1234;
    info->SetTextStar();
    EXPECT_EQ(info->LblTotscore->text, "1,234/6,000");
    ClsData::G_GameMode = gamemode::kEndless;
    ClsData::G_EndlessHCurrScore = 5000;
    ClsData::G_EndlessCurrScore = 1234567;
    info->SetTextStar();
    EXPECT_EQ(info->SprMode3LblScore->text, "1,234,567");
    EXPECT_EQ(info->LblTotscore->text, "1,234/6,000") << "unchanged in other modes";
    ClsData::G_EndlessCurrScore = 10;
    info->SetTextStar();
    EXPECT_EQ(info->SprMode3LblScore->text, "5,000");
}

TEST_F(PlayPanel, EndlessTexts) {
    ClsData::G_GameMode = gamemode::kEndless;
    ClsData::G_EndlessHCurrScore = 98765;
    ClsData::G_CurrStage = -1;
    info->LblClearMsg->text = "old";
    info->SetText();
    EXPECT_EQ(info->LblStageInfo->text, "Endless");
    EXPECT_EQ(info->LblSaveValue->text, "Endless");
    EXPECT_EQ(info->LblHScore->text, "98,765");
    EXPECT_EQ(info->LblClearMsg->text, "");
    EXPECT_FALSE(info->SprStageSave->activeSelf());
    EXPECT_EQ(targetStars(), "000");

    ClsData::G_CurrStage = 4;  // a stage index left over from the list
    info->SetText();
    EXPECT_EQ(info->LblStageInfo->text, "Endless");
    EXPECT_EQ(info->LblSaveValue->text, "");
    EXPECT_FALSE(info->SprStageSave->activeSelf());
}

TEST_F(PlayPanel, NoCurrentStageOnTheListEmptiesTheStageTexts) {
    ClsData::G_GameMode = gamemode::kStageS;
    mgr->PageSetting(1);
    showSStage(250);
    ClsData::G_CurrStage = -1;
    info->SetText();
    for (const engine::Label* l : {info->LblHScore, info->LblHBeadClear, info->LblStageInfo, info->LblSaveKind,
                                   info->LblSaveValue, info->LblClearMsg})
        EXPECT_EQ(l->text, "");
    EXPECT_EQ(targetStars(), "000");
    EXPECT_TRUE(info->SprStageSave->activeSelf());
    EXPECT_EQ(info->LblPageInfo->text, "1/240");
}

TEST_F(PlayPanel, AStageOutsideTheSetIsLoggedWithTheLabel) {
    ClsData::G_GameMode = gamemode::kStageS;
    ClsData::G_CurrStage = 4800;
    info->SetText();
    EXPECT_NE(errorLog().find("::GameInfo2::SetText error="), std::string::npos);
    EXPECT_EQ(info->LblStageInfo->text, "4801") << "what was written before the failure stays";
    info->SetTextSS();
    EXPECT_NE(errorLog().find("::GameInfo2::SetTextSB error="), std::string::npos);
}

TEST_F(PlayPanel, MissingWidgetsAreSkipped) {
    info->LblSaveValue = nullptr;
    info->SprSSS2 = nullptr;
    info->SprC03 = nullptr;
    info->SprStageSave = nullptr;
    info->SprMode1LblScore = nullptr;
    ClsData::G_GameMode = gamemode::kStageS;
    mgr->PageSetting(1);
    ClsData::G_CurrStage = 11;
    BeadListData::G_StageListS[11].lockflag = true;
    BeadListData::G_StageListS[11].score = 250;
    mgr->SetStageHScore(11);
    info->SetTextStar();
    info->SetColor();
    EXPECT_EQ(info->LblStageInfo->text, "12");
    EXPECT_EQ(errorLog(), "");
}

}  // namespace
