// GameGoogleManager: the three leaderboards. Values are offered on every star-summary refresh and
// posted only when they beat what this device last knew the board to hold.
#include <string>

#include "engine/Translation.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "services/ServiceHooks.h"
#include "services/GameGoogleManager.h"
#include "services/ServiceTexts.h"

namespace {

constexpr int kRereadMargin = 200;   // a rise this large is checked against the stage files first
constexpr int kSuspectMultiple = 1500;

}  // namespace

void GameGoogleManager::ReportScore() {
    if (!ClsData::WriteLeaderBoardFlag) return;
    // The progress of another account is never posted to this one.
    if (!ProgressIsOurs()) return;
    RequestAutoSave();
    ReportScoreBScore();
    ReportScoreBCount();
    ReportScoreEndlessScore();
}

void GameGoogleManager::ReportScoreBScore() { reportStarCount(true); }

void GameGoogleManager::ReportScoreBCount() { reportStarCount(false); }

void GameGoogleManager::reportStarCount(bool setS) {
    int& stars = setS ? ClsData::G_CurrStarS : ClsData::G_CurrStarB;
    std::int64_t& cache = setS ? ClsData::G_LB_BScore : ClsData::G_LB_BCount;
    const int total = setS ? ClsData::G_TotStarS : ClsData::G_TotStarB;
    if (stars <= cache) return;
    if (stars - cache > kRereadMargin) {
        services::serviceHooks().reloadStageLists();  // recounts the stars from the stage files
        if (stars <= cache) return;
    }
    // A round multiple of 1500 below the full count is taken for a miscount and not posted.
    if (stars % kSuspectMultiple == 0 && stars != total) return;
    if (!CheckLogin()) return;
    client->reportScore(stars, setS ? LeaderboardIdS : LeaderboardIdB, [&stars, &cache](bool success) {
        if (success) cache = stars;
    });
}

void GameGoogleManager::ReportScoreEndlessScore() {
    if (ClsData::G_EndlessHCurrScore <= ClsData::G_LB_EScore) return;
    if (!CheckLogin()) return;
    client->reportScore(ClsData::G_EndlessHCurrScore, LeaderboardIdEndless, [](bool success) {
        if (success) ClsData::G_LB_EScore = ClsData::G_EndlessHCurrScore;
    });
}

void GameGoogleManager::LoadScore() {
    LoadScoreBScore();
    LoadScoreBCount();
    LoadScoreEndlessScore();
}

void GameGoogleManager::LoadScoreBScore() {
    loadBoard(LeaderboardIdS, ClsData::G_LB_BScore, "GameGoogleManager::LoadScoreBScore error=");
}

void GameGoogleManager::LoadScoreBCount() {
    loadBoard(LeaderboardIdB, ClsData::G_LB_BCount, "GameGoogleManager::LoadScoreBCount error=");
}

void GameGoogleManager::LoadScoreEndlessScore() {
    loadBoard(LeaderboardIdEndless, ClsData::G_LB_EScore, "GameGoogleManager::LoadScoreEndlessScore error=");
}

void GameGoogleManager::loadBoard(const std::string& boardId, std::int64_t& cache, const char* errorLabel) {
    if (!CheckLogin()) return;
    client->loadScores(boardId, [this, &cache, errorLabel](const std::vector<services::LeaderboardEntry>& entries) {
        const std::string me = client ? client->localUserId() : std::string();
        for (const services::LeaderboardEntry& entry : entries) {
            if (entry.userId != me) continue;
            // The entry comes from the service: an unreadable value keeps the cache as it was.
            const auto value = services::parseFormattedScore(entry.formattedValue);
            if (!value) {
                LogMgr::Error(errorLabel, "unreadable score '" + entry.formattedValue + "'");
                return;
            }
            cache = *value;
            return;
        }
        cache = 0;
    });
}

// The screen opens at once with "Loading..."; the boards or the reason they cannot be shown follow.
void GameGoogleManager::ShowLeaderboardUI() {
    ensureClient();
    ensureLeaderboardScreen();
    LeaderboardScreen->showLoading();
    if (CheckLogin()) {
        client->showLeaderboardUI();
        return;
    }
    if (SignedOutByPlayer()) {
        LeaderboardScreen->showFailure(N_("You are signed out. Sign in on the account screen first."));
        return;
    }
    // A failed sign-in is tried again by the retry that every failure schedules.
    signInForPress([this](bool success) {
        if (success && CheckLogin())
            client->showLeaderboardUI();
        else if (LeaderboardScreen != nullptr)
            LeaderboardScreen->showFailure(SignInProblemText());
    });
}
