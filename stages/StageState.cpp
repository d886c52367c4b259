#include "stages/StageState.h"

#include "engine/AtomicFile.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"
#include "persist/AesEncryptor.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"
#include "stages/BeadStage.h"
#include "stages/GameInfo2.h"
#include "persist/StageListFile.h"
#include "stages/StageSet.h"

namespace stages {

namespace {

int starsShown(const BeadStage& b) {
    int n = 0;
    for (engine::SceneObject* star : {b.SprStar1, b.SprStar2, b.SprStar3})
        if (star != nullptr)
            if (auto* s = star->getComponent<engine::Sprite>(); s != nullptr && s->spriteName == "StarOK") ++n;
    return n;
}

nlohmann::json buttonsState(const BeadListMgr& mgr) {
    nlohmann::json buttons = nlohmann::json::array();
    for (const BeadStage* b : mgr.BaseStageScriptList) {
        if (b == nullptr) continue;
        buttons.push_back({{"name", b->object().name()},
                           {"stage", b->_stageidx() + 1},
                           {"open", b->_lockflag()},
                           {"playable", b->playable()},
                           {"best", b->_stagescore()},
                           {"stars", starsShown(*b)}});
    }
    return buttons;
}

void addPanelState(const GameInfo2& info, nlohmann::json& panel) {
    const std::pair<const char*, engine::Label*> labels[] = {{"LblHScore", info.LblHScore},
                                                             {"LblHBeadClear", info.LblHBeadClear},
                                                             {"LblTotscore", info.LblTotscore},
                                                             {"LblTotBeadClear", info.LblTotBeadClear},
                                                             {"LblPageInfo", info.LblPageInfo},
                                                             {"LblStageInfo", info.LblStageInfo},
                                                             {"LblColorCount", info.LblColorCount},
                                                             {"LblClearMsg", info.LblClearMsg},
                                                             {"LblSaveKind", info.LblSaveKind},
                                                             {"LblSaveValue", info.LblSaveValue},
                                                             {"LblUserID", info.LblUserID},
                                                             {"SprMode1LblScore", info.SprMode1LblScore},
                                                             {"SprMode2LblScore", info.SprMode2LblScore},
                                                             {"SprMode3LblScore", info.SprMode3LblScore}};
    for (const auto& [name, label] : labels)
        if (label != nullptr) panel[name] = label->text;
    int targetStars = 0;
    for (const engine::Sprite* s : {info.SprSSS1, info.SprSSS2, info.SprSSS3})
        if (s != nullptr && s->object().activeSelf()) ++targetStars;
    panel["targetStars"] = targetStars;
    nlohmann::json targets = nlohmann::json::array();
    for (const engine::Label* l : info.LblTargets)
        if (l != nullptr) targets.push_back(l->text);
    panel["targets"] = targets;
    int swatches = 0;
    for (int i = 0; i < 8; ++i)
        if (const engine::Sprite* s = info.swatch(i); s != nullptr && s->object().activeSelf()) ++swatches;
    panel["swatches"] = swatches;
    if (info.SprStageSave != nullptr) panel["SprStageSave"] = info.SprStageSave->activeSelf();
}

// What the stage-list file holds for the first stage of the page shown, deciphered, and whether
// it is the line the record in memory would write: the check that a save went through.
void addSavedLine(const BeadListMgr& mgr, nlohmann::json& s) {
    const int mode = ClsData::G_GameMode;
    if (!gamemode::isStageSet(mode) || mgr.BaseStageScriptList.empty() || mgr.BaseStageScriptList[0] == nullptr) return;
    const int stage = mgr.BaseStageScriptList[0]->_stageidx();
    const BeadListData1* record = BeadListData::record(stages::tableOfMode(mode), stage);
    if (record == nullptr) return;
    nlohmann::json saved = nullptr;
    try {
        const std::string path =
            BeadListMgr::StageListFilePath(mode == gamemode::kStageS, stage / persist::kStagesPerFile + 1);
        if (engine::fileExists(path)) {
            const auto lines = engine::splitLines(engine::readWholeFile(path));
            const auto at = static_cast<size_t>(stage % persist::kStagesPerFile);
            if (at < lines.size()) saved = AesEncryptor::DecryptString(lines[at], ClsData::G_EncryptFlag);
        }
    } catch (const std::exception& e) {
        saved = std::string("unreadable: ") + e.what();
    }
    s["savedLineFirstStage"] = saved;
    try {
        s["savedLineMatchesRecord"] =
            saved.is_string() && saved.get<std::string>() == persist::formatStageListLine(stage, *record);
    } catch (const std::exception&) {
        s["savedLineMatchesRecord"] = false;
    }
}

}  // namespace

nlohmann::json stageState() {
    using D = ClsData;
    nlohmann::json s{
        {"page", D::G_CurrPage},
        {"pages", D::G_TotPage},
        {"stageInPlay", D::G_CurrStage},
        {"lockStageS", D::G_LockStageS},
        {"lockStageB", D::G_LockStageB},
        {"starsS", std::to_string(D::G_CurrStarS) + "/" + std::to_string(D::G_TotStarS)},
        {"starsB", std::to_string(D::G_CurrStarB) + "/" + std::to_string(D::G_TotStarB)},
    };
    if (const BeadListMgr* mgr = BeadListMgr::instance) {
        s["definitionsLoaded"] = mgr->definitionsLoadFinished();
        s["stageButtons"] = buttonsState(*mgr);
        addSavedLine(*mgr, s);
    }
    if (const GameInfo2* info = GameInfo2::instance) addPanelState(*info, s);
    return s;
}

}  // namespace stages
