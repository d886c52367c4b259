#pragma once
// The online services' calls into the other subsystems: pop-ups, the settings writer, the menu
// return, the star summary and the stage-list reader. Each goes through the single instance and
// does nothing when it is missing (subsystem tests build partial scenes).
#include <string>

namespace services::gamecalls {

// What a cloud message pop-up says (source texts, translated when drawn).
struct CloudMessage {
    const char* title = "";
    const char* text = "";
};

// One side of the copy chooser: what a copy of the progress holds, and when and where it was saved.
struct CopyFigures {
    int starsS = 0;
    int starsB = 0;
    long long endlessBest = 0;
    long long playedMs = 0;
    long long savedMs = 0;  // milliseconds since the epoch; 0 when never saved
    std::string device;     // "" when unknown (a copy saved before devices were kept)
};
struct CopyChoice {
    CopyFigures device;   // this installation's progress
    CopyFigures account;  // the account's, as its slots hold it
};

void showCloudSaveLoading(bool on);
void showCloudSaveMessage(const CloudMessage& message);
void showCloudLoadLoading(bool on);
void showCloudLoadMessage(const CloudMessage& message);
void showVersionUpdateRequired();  // the first update pop-up (update only)
void showVersionUpdateOffer();     // the second update pop-up (update or cancel)
void saveSettingsFile();           // SoundMgr::FileSettingSave
void returnToMenu();               // ObjectMgr::GameMenuClick
void refreshStarSummary();         // GameInfo2::SetTextStar
bool reloadStageLists();           // BeadListMgr::FileBeadStageListLoad; false when not done
void showRestoredOptions();
void askProgressOwner();           // the question: merge this progress into the account, or keep it apart
void showCopyChooser(const CopyChoice& choice);  // this device's progress or the account's, side by side
void offerCloudLoad();             // the load question, for a fresh installation on an account with a save        // SoundMgr::ShowStoredOptions: controls and music follow ClsData

}  // namespace services::gamecalls
