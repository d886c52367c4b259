// The services library linked alone (every object of it, with only the libraries below it): the
// services' calls up answer with the null hooks, whose screens show nothing.
#include <cstdio>

#include "engine/Scene.h"
#include "services/AdvertScreen.h"
#include "services/GameServicesClient.h"
#include "services/ServiceHooks.h"

namespace {

// Returns 1 so that main can end with `return fail(...)`: the reason goes to stderr and the exit
// status is non-zero.
int fail(const char* what) {
    std::fprintf(stderr, "services alone: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    // Checked before the first use of serviceHooks(), because every later expectation holds only
    // for the null hooks.
    if (services::ServiceHookSlot::installed()) return fail("hooks are installed without the app");
    services::ServiceHooks& hooks = services::serviceHooks();
    hooks.showCloudSaveLoading(true);
    hooks.showCloudSaveMessage({"Title", "Text"});
    hooks.showCloudLoadLoading(true);
    hooks.showCloudLoadMessage({"Title", "Text"});
    hooks.showVersionUpdateRequired();
    hooks.showVersionUpdateOffer();
    hooks.returnToMenu();
    hooks.refreshStarSummary();
    hooks.showRestoredOptions();
    hooks.askProgressOwner();
    hooks.showCopyChooser({});
    hooks.offerCloudLoad();
    if (hooks.reloadStageLists()) return fail("stage lists reloaded without a stage manager");

    engine::Scene scene;
    services::LeaderboardScreen& boards = hooks.buildLeaderboardScreen(scene);
    // Both calls would bring up a real screen, so isShowing() is asked after them, not before.
    boards.showLoading();
    boards.showBoards({});
    if (boards.isShowing()) return fail("the null leaderboard screen shows");
    services::AdvertScreen& adverts = hooks.buildAdvertScreen(scene);
    adverts.showBanner(services::BannerPosition::TopCenter, false);
    if (adverts.bannerShown()) return fail("the null advert screen shows a banner");
    // Starts as Finished, the opposite of what is expected, so a callback that is never called
    // fails the check just as a wrong answer does. It is read right after showFullScreen returns,
    // so the null screen has to answer within the call.
    services::ShowResult result = services::ShowResult::Finished;
    adverts.showFullScreen({}, false, [&result](services::ShowResult r) { result = r; });
    if (result != services::ShowResult::Failed || adverts.fullScreenShown())
        return fail("a full-screen advert on the null screen did not fail");
    return 0;
}
