#pragma once
// What the online services ask of the app above them: the cloud, version and progress pop-ups,
// the menu return, the star summary, the stage-list reload, the restored options, and the screens
// the leaderboards and house adverts are drawn on. The app installs its implementation at start-up
// (app/LayerHooks.cpp); until then the null one does nothing and draws on screens that show
// nothing.
#include <string>

#include "engine/UpwardHooks.h"

namespace engine {
class Scene;
}  // namespace engine

namespace services {

class AdvertScreen;
class LeaderboardScreen;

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

class ServiceHooks {
public:
    virtual ~ServiceHooks() = default;
    virtual void showCloudSaveLoading(bool on) = 0;
    virtual void showCloudSaveMessage(const CloudMessage& message) = 0;
    virtual void showCloudLoadLoading(bool on) = 0;
    virtual void showCloudLoadMessage(const CloudMessage& message) = 0;
    virtual void showVersionUpdateRequired() = 0;  // the first update pop-up (update only)
    virtual void showVersionUpdateOffer() = 0;     // the second update pop-up (update or cancel)
    virtual void returnToMenu() = 0;               // ObjectMgr::GameMenuClick
    virtual void refreshStarSummary() = 0;         // GameInfo2::SetTextStar
    virtual bool reloadStageLists() = 0;           // BeadListMgr::FileBeadStageListLoad; false when not done
    virtual void showRestoredOptions() = 0;        // SoundMgr::ShowStoredOptions: controls and music follow ClsData
    virtual void askProgressOwner() = 0;  // the question: merge this progress into the account, or keep it apart
    virtual void showCopyChooser(const CopyChoice& choice) = 0;  // this device's progress or the account's
    virtual void offerCloudLoad() = 0;  // the load question, for a fresh installation on an account with a save

    // The screens, each built (hidden) under the scene's canvas.
    virtual LeaderboardScreen& buildLeaderboardScreen(engine::Scene& scene) = 0;  // object "LeaderboardPanel"
    virtual AdvertScreen& buildAdvertScreen(engine::Scene& scene) = 0;            // object "AdvertOverlay"
};

class NullServiceHooks final : public ServiceHooks {
public:
    void showCloudSaveLoading(bool) override {}
    void showCloudSaveMessage(const CloudMessage&) override {}
    void showCloudLoadLoading(bool) override {}
    void showCloudLoadMessage(const CloudMessage&) override {}
    void showVersionUpdateRequired() override {}
    void showVersionUpdateOffer() override {}
    void returnToMenu() override {}
    void refreshStarSummary() override {}
    bool reloadStageLists() override { return false; }
    void showRestoredOptions() override {}
    void askProgressOwner() override {}
    void showCopyChooser(const CopyChoice&) override {}
    void offerCloudLoad() override {}
    // A leaderboard screen that is never showing; an advert screen that shows no banner and
    // answers every full-screen advert with ShowResult::Failed (nothing was shown).
    LeaderboardScreen& buildLeaderboardScreen(engine::Scene& scene) override;
    AdvertScreen& buildAdvertScreen(engine::Scene& scene) override;
};

using ServiceHookSlot = engine::UpwardHooks<ServiceHooks, NullServiceHooks>;
inline ServiceHooks& serviceHooks() { return ServiceHookSlot::get(); }

}  // namespace services
