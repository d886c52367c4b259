#pragma once
// A small scene for the stage subsystem: a data folder with its own small definition files, the
// stage manager with its page of buttons, and the play panel texts with every widget. The scene
// is built by buildScene(), after a test has written the definitions it wants.
#include <optional>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/TestSandbox.h"
#include "engine/AtomicFile.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"
#include "stages/BeadStage.h"
#include "stages/GameInfo2.h"

namespace stagestest {

constexpr double kFrame = 1.0 / 60.0;

// One stage element of a definitions file.
struct StageDef {
    int idx;
    int colors = 5;
    int kind = 1;
    int v1 = 100;
    int v2 = 200;
    int v3 = 300;
    std::string board = std::string(100, '1');
    std::string clear = "Well done";
};

inline std::string stageElement(const StageDef& d) {
    return "  <Stage idx=\"" + std::to_string(d.idx) + "\" ColorCount=\"" + std::to_string(d.colors) +
           "\" SaveKind=\"" + std::to_string(d.kind) + "\" SaveValue=\"" + std::to_string(d.v1) + "\" SaveValue2=\"" +
           std::to_string(d.v2) + "\" SaveValue3=\"" + std::to_string(d.v3) + "\" BeadData=\"" + d.board +
           "\" ClearFlag=\"" + d.clear + "\"/>\n";
}

// A definitions text with its byte-order mark, as the packaged files begin.
inline std::string definitionsText(const std::vector<StageDef>& stages, bool byteOrderMark = true) {
    std::string text = byteOrderMark ? "\xEF\xBB\xBF" : "";
    text += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<BeadList>\n";
    for (const StageDef& d : stages) text += stageElement(d);
    return text + "</BeadList>\n";
}

// Stages first..last of a set with the thresholds of its kind (S: 100/200/300, B: 10/20/30).
inline std::vector<StageDef> stageRange(int first, int last, int kind) {
    std::vector<StageDef> out;
    for (int i = first; i <= last; ++i) {
        StageDef d{i};
        d.kind = kind;
        if (kind == 2) d.v1 = 10, d.v2 = 20, d.v3 = 30;
        out.push_back(d);
    }
    return out;
}

class StagesFixture : public testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::freshTempFolder("lumen-stages");
        std::filesystem::create_directories(root_ / "assets");
        std::filesystem::create_directories(root_ / "persist" / "Data");
        ClsData::reset();
        dataFolder_ = (root_ / "persist" / "Data").string();
        ClsData::G_RootPAthpersistentDataPath = dataFolder_;
        sandbox_.emplace(root_, testsupport::TestSandbox::withKey("StagesTestKeyAbc"), console);
        writeDefinitions(stageRange(0, 29, 1), stageRange(0, 29, 2));
    }

    void TearDown() override {
        scene.reset();
        sandbox_.reset();
    }

    void writeDefinitionFile(const char* name, const std::string& text) {
        engine::writeFileAtomically((root_ / "assets" / name).string(), text);
    }
    void writeDefinitions(const std::vector<StageDef>& s, const std::vector<StageDef>& b) {
        writeDefinitionFile("BeadListData_S.xml", definitionsText(s));
        writeDefinitionFile("BeadListData_B.xml", definitionsText(b));
    }

    // The stage manager on a list panel and the play panel with every widget of GameInfo2; then
    // begins the scene and steps until the definitions are read.
    void buildScene(bool withPanel = true) {
        engine::PlatformInfo info;
        info.persistentDataPath = (root_ / "persist").string();
        info.dataPath = root_.string();
        scene = std::make_unique<engine::Scene>(info);
        engine::SceneObject& managers = scene->canvas().createChild("Managers");
        managers.createChild("LogMgr").addComponent<LogMgr>();
        engine::SceneObject& list = scene->canvas().createChild("PanList");
        mgr = list.createChild("BeadListMgr").addComponent<BeadListMgr>();
        if (withPanel) buildPanel(scene->canvas().createChild("PanPlay"));
        scene->begin();
        for (int i = 0; i < 10 && !mgr->definitionsLoadFinished(); ++i) step();
        console.clear();
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->step(kFrame);
    }

    std::string errorLog() const {
        const std::string path = dataFolder_ + "/ErrorLog.log";
        return engine::fileExists(path) ? engine::readWholeFile(path) : "";
    }

    // Plain lines of a stage-list file (deciphered).
    std::vector<std::string> plainLines(bool setS, int fileNumber) const {
        std::vector<std::string> out;
        for (const std::string& line :
             engine::splitLines(engine::readWholeFile(BeadListMgr::StageListFilePath(setS, fileNumber))))
            out.push_back(AesEncryptor::DecryptString(line, ClsData::G_EncryptFlag));
        return out;
    }
    void writePlainLines(bool setS, int fileNumber, const std::vector<std::string>& plain) const {
        std::string content;
        for (const std::string& line : plain) content += AesEncryptor::Encrypt(line, ClsData::G_EncryptFlag) + "\n";
        engine::writeFileAtomically(BeadListMgr::StageListFilePath(setS, fileNumber), content);
    }

    BeadStage& button(int i) const { return *mgr->BaseStageScriptList.at(static_cast<size_t>(i)); }
    static std::string starSprite(const engine::SceneObject* star) {
        return star->getComponent<engine::Sprite>()->spriteName;
    }
    static std::string starsOf(const BeadStage& b) {
        return starSprite(b.SprStar1) + "," + starSprite(b.SprStar2) + "," + starSprite(b.SprStar3);
    }
    // Which target stars of the play panel are shown, as "110" for the first two.
    std::string targetStars() const {
        std::string out;
        for (const engine::Sprite* s : {info->SprSSS1, info->SprSSS2, info->SprSSS3})
            out += s->object().activeSelf() ? '1' : '0';
        return out;
    }
    int swatchesShown() const {
        int n = 0;
        for (int i = 0; i < 8; ++i) n += info->swatch(i)->object().activeSelf() ? 1 : 0;
        return n;
    }

    std::unique_ptr<engine::Scene> scene;
    BeadListMgr* mgr = nullptr;
    GameInfo2* info = nullptr;
    std::vector<std::string> console;

    std::filesystem::path root_;
    std::string dataFolder_;

private:
    void buildPanel(engine::SceneObject& panel) {
        info = panel.addComponent<GameInfo2>();
        auto label = [&panel](const char* name) { return panel.createChild(name).addComponent<engine::Label>(); };
        info->LblHScore = label("LblHScore");
        info->LblHBeadClear = label("LblHBeadClear");
        info->LblTotscore = label("LblTotscore");
        info->LblTotBeadClear = label("LblTotBeadClear");
        info->LblPageInfo = label("LblPageInfo");
        info->LblStageInfo = label("LblStageInfo");
        info->LblColorCount = label("LblColorCount");
        info->LblClearMsg = label("LblClearMsg");
        info->LblSaveKind = label("LblSaveKind");
        info->LblSaveValue = label("LblSaveValue");
        info->LblUserID = label("LblUserID");
        info->SprMode1LblScore = label("SprMode1LblScore");
        info->SprMode2LblScore = label("SprMode2LblScore");
        info->SprMode3LblScore = label("SprMode3LblScore");
        info->SprStageSave = &panel.createChild("SprStageSave");
        info->SprSSS1 = info->SprStageSave->createChild("SprSSS1").addComponent<engine::Sprite>("StarOK");
        info->SprSSS2 = info->SprStageSave->createChild("SprSSS2").addComponent<engine::Sprite>("StarOK");
        info->SprSSS3 = info->SprStageSave->createChild("SprSSS3").addComponent<engine::Sprite>("StarOK");
        engine::Sprite** swatches[] = {&info->SprC00, &info->SprC01, &info->SprC02, &info->SprC03,
                                       &info->SprC04, &info->SprC05, &info->SprC06, &info->SprC07};
        for (int i = 0; i < 8; ++i)
            *swatches[i] = panel.createChild("SprC0" + std::to_string(i)).addComponent<engine::Sprite>("Swatch");
        info->SprScoreImg = panel.createChild("SprScoreImg").addComponent<engine::Sprite>("SprScoreImg1");
    }

    std::optional<testsupport::TestSandbox> sandbox_;
};

}  // namespace stagestest
