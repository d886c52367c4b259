#include "services/GameCalls.h"

#include "app/ObjectMgr.h"
#include "app/PopUPMgr.h"
#include "app/SoundMgr.h"
#include "stages/BeadListMgr.h"
#include "stages/GameInfo2.h"

namespace services::gamecalls {

void showCloudSaveLoading(bool on) {
    if (PopUPMgr::instance != nullptr) PopUPMgr::instance->SetSprCloudSaveLoadingStart(on);
}

void showCloudSaveMessage(const CloudMessage& message) {
    if (PopUPMgr::instance == nullptr) return;
    PopUPMgr::instance->SetCloudMessage(PopUPMgr::instance->SprCloudSaveMsg, message.title, message.text);
    PopUPMgr::instance->SetSprCloudSaveMsgStart(true);
}

void showCloudLoadLoading(bool on) {
    if (PopUPMgr::instance != nullptr) PopUPMgr::instance->SetSprCloudLoadLoadingStart(on);
}

void showCloudLoadMessage(const CloudMessage& message) {
    if (PopUPMgr::instance == nullptr) return;
    PopUPMgr::instance->SetCloudMessage(PopUPMgr::instance->SprCloudLoadMsg, message.title, message.text);
    PopUPMgr::instance->SetSprCloudLoadMsgStart(true);
}

void showVersionUpdateRequired() {
    if (PopUPMgr::instance != nullptr) PopUPMgr::instance->SetVersionUP01Select(true);
}

void showVersionUpdateOffer() {
    if (PopUPMgr::instance != nullptr) PopUPMgr::instance->SetVersionUP02Select(true);
}

void askProgressOwner() {
    if (PopUPMgr::instance != nullptr) PopUPMgr::instance->SetProgressOwnerSelect(true);
}

void showCopyChooser(const CopyChoice& choice) {
    if (PopUPMgr::instance != nullptr) PopUPMgr::instance->ShowCopyChooser(choice);
}

void offerCloudLoad() {
    if (PopUPMgr::instance != nullptr && PopUPMgr::instance->SprDataLoad != nullptr &&
        !PopUPMgr::instance->SprDataLoad->activeSelf())
        PopUPMgr::instance->SetDataLoadSelect();
}

void saveSettingsFile() {
    if (SoundMgr::instance != nullptr) SoundMgr::instance->FileSettingSave();
}

void returnToMenu() {
    if (ObjectMgr::instance != nullptr) ObjectMgr::instance->GameMenuClick();
}

void refreshStarSummary() {
    if (GameInfo2::instance != nullptr) GameInfo2::instance->SetTextStar();
}

bool reloadStageLists() {
    if (BeadListMgr::instance == nullptr) return false;
    BeadListMgr::instance->FileBeadStageListLoad();
    return true;
}

void showRestoredOptions() {
    if (SoundMgr::instance != nullptr) SoundMgr::instance->ShowStoredOptions();
}

}  // namespace services::gamecalls
