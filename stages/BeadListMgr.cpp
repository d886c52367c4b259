// The stage manager's life, the stage definitions, and the page of stage buttons.
#include "stages/BeadListMgr.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "engine/Platform.h"
#include "game/LogMgr.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "game/ClsData.h"
#include "persist/BeadListData.h"
#include "stages/BeadStage.h"
#include "stages/StageButtonTemplate.h"
#include "persist/StageDefinitionReader.h"
#include "stages/StageSet.h"

namespace {

std::string packagedDefinitionUrl(const std::string& dataPath, const char* fileName) {
    return "jar:file://" + dataPath + "!/assets/" + fileName;
}

std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

int currentSetSize() { return BeadListData::size(stages::tableOfMode(ClsData::G_GameMode)); }

}  // namespace

void BeadListMgr::awake() { registerInstance(this); }

void BeadListMgr::start() {
    if (instance != this) return;  // a second copy is on its way out
    BaseStageScriptList.assign(static_cast<size_t>(std::max(0, pageSize())), nullptr);
    startRoutine("BeadListLoad", BeadListLoad());
    StageListInit();
    CreateList();
    PageSetting(1);
}

// ---- Stage definitions

void BeadListMgr::StageListInit() {
    for (size_t i = 0; i < BeadListData::G_StageListS.size(); ++i)
        BeadListData::G_StageListS[i] = BeadListData1(0, 0, i == 0, 0);
    for (size_t i = 0; i < BeadListData::G_StageListB.size(); ++i)
        BeadListData::G_StageListB[i] = BeadListData1(0, 0, i == 0, 0);
}

engine::Routine BeadListMgr::BeadListLoad() {
    loadFinished_ = false;
    definitionsReadable_ = {false, false};
    const std::string dataPath = scene().platform().info.dataPath;
    // Each set is read on its own: a damaged S file leaves the B set readable.
    for (const bool setS : {true, false}) {
        const std::string url = packagedDefinitionUrl(dataPath, setS ? "BeadListData_S.xml" : "BeadListData_B.xml");
        engine::FileRequest request = scene().fetchPackagedFile(url);
        const auto fetched = [&request] { return request->done; };
        co_await engine::waitUntil(fetched);
        definitionsReadable_[setS ? 0 : 1] = readDefinitionSet(setS, *request, url);
    }
    loadFinished_ = true;
}

bool BeadListMgr::readDefinitionSet(bool setS, const engine::FileRequestState& request, const std::string& url) {
    const std::string label = setS ? "BeadListMgr::XmlLoadData_S=" : "BeadListMgr::XmlLoadData_B=";
    try {
        if (!request.ok) throw persist::StageDefinitionError("cannot fetch " + url + ": " + request.error);
        const persist::DefinitionRead read = setS ? XmlLoadData_S(request.text) : XmlLoadData_B(request.text);
        if (read.refused > 0)
            LogMgr::Error(label, std::to_string(read.refused) + " stage element(s) of " + url +
                                     " refused, first: " + read.firstFault);
        if (read.defined == 0) throw persist::StageDefinitionError(url + " defines no stage");
        return true;
    } catch (const std::exception& e) {
        LogMgr::Error(label, e.what());
        return false;
    }
}

persist::DefinitionRead BeadListMgr::XmlLoadData_S(const std::string& _strSource) {
    return persist::readStageDefinitions(_strSource, BeadListData::G_StageListS);
}

persist::DefinitionRead BeadListMgr::XmlLoadData_B(const std::string& _strSource) {
    return persist::readStageDefinitions(_strSource, BeadListData::G_StageListB);
}

// ---- Stage list and pages

void BeadListMgr::CreateList() {
    const Template factory = BeadListTemplateB ? BeadListTemplateB : stages::stageButtonTemplate();
    if (BaseStageScriptList.size() < static_cast<size_t>(std::max(0, pageSize())))
        BaseStageScriptList.resize(static_cast<size_t>(pageSize()), nullptr);
    int j = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const std::string name = "List" + twoDigits(j) + twoDigits(c) + twoDigits(r);
            engine::SceneObject& button = scene().instantiate(factory, object(), name);
            button.setLocalScale(1, 1);
            button.setLocalPosition(static_cast<float>(x_base + x_width * c),
                                    static_cast<float>(y_base - y_height * r));
            BaseStageScriptList[static_cast<size_t>(j)] = button.getComponent<BeadStage>();
            ++j;
        }
    }
}

void BeadListMgr::PageSetting(int pidx) {
    ClsData::G_CurrPage = pidx == -1 ? 1 : pidx;
    const int L = currentSetSize();
    ClsData::G_TotStage = L - 1;
    ClsData::G_TotPage = pageSize() > 0 ? L / pageSize() : 0;
}

void BeadListMgr::PageSettingFromStage(int sidx) {
    const int L = currentSetSize();
    ClsData::G_TotStage = L - 1;
    ClsData::G_TotPage = pageSize() > 0 ? L / pageSize() : 0;
    const int page = pageSize() > 0 ? sidx / pageSize() + 1 : 1;
    ClsData::G_CurrPage = std::clamp(page, 1, std::max(1, ClsData::G_TotPage));
}

void BeadListMgr::BaseListSet(int cpage, int NextFlag) {
    const int curr = ClsData::G_CurrPage;
    const int last = ClsData::G_TotPage;
    int page = cpage;
    bool moves = true;
    switch (NextFlag) {
        case kMoveForward: page = curr < last ? curr + 1 : curr; break;
        case kMoveBack: page = curr > 1 ? curr - 1 : curr; break;
        case kMoveForward10: page = curr < last ? std::min(curr + 10, last) : curr; break;
        case kMoveBack10: page = curr > 1 ? std::max(curr - 10, 1) : curr; break;
        case kMoveLast: page = last; break;
        case kMoveFirst: page = 1; break;
        default: moves = false; break;  // 0 redraws cpage; no other code moves
    }
    // Whatever the caller passed, the page shown stays inside the set.
    page = std::clamp(page, 1, std::max(1, last));
    if (moves) ClsData::G_CurrPage = page;
    showPage(page);
}

void BeadListMgr::BaseListSetLockPage() {
    int a = ClsData::G_GameMode == gamemode::kStageS ? ClsData::G_LockStageS : ClsData::G_LockStageB;
    if (a > ClsData::G_TotStage) a = 0;  // the last stage was passed
    int page = 1;
    if (a > 0 && pageSize() > 0) page = std::min(a / pageSize() + 1, ClsData::G_TotPage);
    ClsData::G_CurrPage = std::max(1, page);
    showPage(ClsData::G_CurrPage);
}

void BeadListMgr::AutoStageClick() {
    for (BeadStage* button : BaseStageScriptList) {
        if (button != nullptr && button->_stageidx() == ClsData::G_CurrStage) {
            button->BeadStageClick();
            return;
        }
    }
}

void BeadListMgr::showPage(int page) {
    const int first = (page - 1) * pageSize();
    for (size_t i = 0; i < BaseStageScriptList.size(); ++i)
        if (BaseStageScriptList[i] != nullptr) BaseStageScriptList[i]->SetDataBeadStage(first + static_cast<int>(i));
}
