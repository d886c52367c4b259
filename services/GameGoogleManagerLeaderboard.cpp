// GameGoogleManager: the three leaderboards. Values are offered on every star-summary refresh and
// posted only when they beat what this device last knew the board to hold.
#include <algorithm>
#include <string>

#include "engine/Translation.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "services/ServiceHooks.h"
#include "services/GameGoogleManager.h"
#include "services/ServiceTexts.h"
#include "stages/StageLines.h"
#include "stages/StageSet.h"

namespace {

constexpr int kRereadMargin = 200;  // a rise this large is checked against the stage files first
constexpr int kSuspectMultiple = 1500;
constexpr int kStagePostsAtOnce = 4;  // stage results in flight; the rest wait for the next refresh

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
    if (client && client->verifiesStageResults()) {
        // Until the server said which boards take what, nothing is posted to either.
        if (!verifiedLoaded_) return;
        if (setS ? verifiesS_ : verifiesB_) {
            reportStageResults(setS);
            return;
        }
    }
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

void GameGoogleManager::reportStageResults(bool setS) {
    if (!verifiedLoaded_ || !CheckLogin()) return;
    const stages::StageSet set = setS ? stages::StageSet::S() : stages::StageSet::B();
    const char name = setS ? 'S' : 'B';
    const std::vector<int>& verified = setS ? verifiedS_ : verifiedB_;
    for (int i = 0; i < set.size() && stagePostsInFlight_ < kStagePostsAtOnce; ++i) {
        const BeadListData1& stage = *set.record(i);
        const int best = stage.*set.best;
        if (best <= verified[static_cast<std::size_t>(i)] || stage.bestline.empty()) continue;
        if (std::find(stagesInFlight_.begin(), stagesInFlight_.end(), std::make_pair(name, i)) != stagesInFlight_.end())
            continue;
        // The claim is what the line reaches here; a line that no longer proves the best is not sent.
        const stages::LineFigures figures = stages::figuresOf(stage, stage.bestline);
        if (!figures.valid() || (setS ? figures.score : figures.beadsCleared) != best) continue;
        ++stagePostsInFlight_;
        stagesInFlight_.emplace_back(name, i);
        client->reportStageResult(
            {name, i, stage.bestline, figures.score, figures.beadsCleared},
            [this, name, i, best](const services::StageResultReply& reply) { onStageResult(name, i, best, reply); });
    }
}

void GameGoogleManager::onStageResult(char set, int stage, int localBest, const services::StageResultReply& reply) {
    --stagePostsInFlight_;
    std::erase(stagesInFlight_, std::make_pair(set, stage));
    std::vector<int>& verified = set == 'S' ? verifiedS_ : verifiedB_;
    if (static_cast<std::size_t>(stage) >= verified.size()) return;  // a sign-in since: the lists are new
    int& held = verified[static_cast<std::size_t>(stage)];
    switch (reply.verdict) {
        case services::StageResultVerdict::Kept:
        case services::StageResultVerdict::AlreadyHeld:
            held = std::max(held, set == 'S' ? reply.best.score : reply.best.beadsCleared);
            if (reply.starTotal >= 0) (set == 'S' ? ClsData::G_LB_BScore : ClsData::G_LB_BCount) = reply.starTotal;
            break;
        case services::StageResultVerdict::Refused:
            held = std::max(held, localBest);
            LogMgr::Error("GameGoogleManager::ReportStageResult error=",
                          std::string("stage ") + set + std::to_string(stage + 1) + ": " + reply.error);
            break;
        case services::StageResultVerdict::Failed: break;  // offered again at the next refresh
    }
}

void GameGoogleManager::loadVerifiedStages() {
    verifiedLoaded_ = false;
    verifiedS_.assign(static_cast<std::size_t>(stages::StageSet::S().size()), 0);
    verifiedB_.assign(static_cast<std::size_t>(stages::StageSet::B().size()), 0);
    client->loadStageResults([this](const std::optional<services::VerifiedStageResults>& loaded) {
        if (!loaded) return;  // loaded again at the next sign-in; no star board is posted to until then
        verifiesS_ = loaded->verifiesS;
        verifiesB_ = loaded->verifiesB;
        for (const services::VerifiedStageResult& result : loaded->results) {
            std::vector<int>& verified = result.set == 'S' ? verifiedS_ : verifiedB_;
            if (result.stage < 0 || static_cast<std::size_t>(result.stage) >= verified.size()) continue;
            verified[static_cast<std::size_t>(result.stage)] = result.set == 'S' ? result.score : result.beadsCleared;
        }
        verifiedLoaded_ = true;
        // The star offers the wait held back (not the whole refresh: it also asks for a save).
        if (ClsData::WriteLeaderBoardFlag && ProgressIsOurs()) {
            ReportScoreBScore();
            ReportScoreBCount();
        }
    });
}

void GameGoogleManager::LoadScore() {
    if (CheckLogin() && client->verifiesStageResults()) loadVerifiedStages();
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
