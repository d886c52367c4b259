// The whole game, headless, driven by a script: open the S list, start stage 1, play it, return
// to the list; stage-list file "01" must then exist, decipher, and hold the result.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "StagesFixture.h"
#include "app/GameScene.h"
#include "app/GameState.h"
#include "app/ScriptCommands.h"
#include "engine/ScriptRunner.h"
#include "persist/StageListFile.h"

namespace {

constexpr const char* kPlayStageOneScript = R"(# Open the S list, start stage 1, play it and go back to the list.
wait 3
click GameStartClick
wait 1
click GamePlay1Click
wait 1
state
click List000000
wait 1
playgroups 60
wait 3
click GoToListClick
wait 1
state
)";

class StageScript : public stagestest::StagesFixture {
protected:
    void SetUp() override {
        StagesFixture::SetUp();
        auto s = stagestest::stageRange(0, 29, 1);
        s[0].board.clear();
        std::mt19937 random(3);  // a random board of four colours always holds groups
        for (int k = 0; k < 100; ++k) s[0].board += static_cast<char>('0' + random() % 4);
        s[0].colors = 4;
        writeDefinitions(s, stagestest::stageRange(0, 29, 2));
        persist::BuildConfig::setCurrent(
            persist::BuildConfig::load(std::string(LUMEN_SOURCE_DIR) + "/assets/lumen.toml"));
        AesEncryptor::resetForTests();
    }
};

TEST_F(StageScript, PlayingStageOneWritesItsResultToFile01) {
    engine::PlatformInfo info;
    info.persistentDataPath = (root_ / "persist").string();
    info.dataPath = root_.string();
    scene = std::make_unique<engine::Scene>(info);
    scene->random().setSeed(7);
    app::buildGameScene(*scene);
    std::ostringstream out;
    engine::ScriptRunner runner(*scene, stagestest::kFrame, out);
    runner.setStateProvider([this] { return app::gameState(*scene); });
    app::addGameCommands(runner, *scene);
    std::istringstream script(kPlayStageOneScript);
    std::string error;
    ASSERT_EQ(runner.run(script, error), 0) << error;

    std::vector<nlohmann::json> states;
    std::istringstream printed(out.str());
    for (std::string line; std::getline(printed, line);) states.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]["G_MenuLevel"], 200);
    EXPECT_EQ(states[0]["LblPageInfo"], "1/240");
    EXPECT_EQ(states[1]["G_MenuLevel"], 200);
    EXPECT_EQ(states[1]["stageInPlay"], -1);
    EXPECT_EQ(states[1]["savedLineMatchesRecord"], true);

    const std::string path = ClsData::G_RootPAthpersistentDataPath + "/SSwpqa9l3zsd1d1xsd9g0vfxS01.icfg";
    ASSERT_TRUE(engine::fileExists(path));
    const auto lines = plainLines(true, 1);
    ASSERT_EQ(lines.size(), 500u);
    const BeadListData1& stage1 = BeadListData::G_StageListS[0];
    EXPECT_GT(stage1.score, 0);
    EXPECT_EQ(lines[0], persist::formatStageListLine(0, stage1));
    EXPECT_EQ(ClsData::G_TotScore, stage1.score);
    EXPECT_EQ(lines[1].back(), stage1.score >= 100 ? '1' : '0') << "the pass opens stage 2";
}

}  // namespace
