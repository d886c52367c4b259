/*
 * Records finished daily games, keeps the results in an enciphered text file and reports them to
 * the game server. FinishGame sends at once when a signed-in client exists; otherwise update finds
 * unposted results later through postWaiting. Both routes end in landPost, which marks the result,
 * saves again and changes the end card's text only when the answer belongs to the day being
 * played. The posting_ flag and the sinceTry_ timer pace the retries, and resultsReadable_ decides
 * whether saving is allowed.
 */
#include "app/DailyMgr.h"

#include <chrono>
#include <stdexcept>

#include "engine/Scene.h"
#include "engine/Translation.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "game/SaveDamage.h"
#include "game/SaveWriter.h"
#include "rules/DailyDate.h"
#include "services/GameGoogleManager.h"

namespace {

const std::string kLoadLabel = "DailyMgr::LoadResults=";

std::string standingLine(const services::DailyStanding& standing) {
    return engine::fillNumbers(N_("Rank {0} of {1}, percentile {2}, {3} days in a row"),
                               {standing.rank, standing.playerCount, standing.percentile, standing.streak});
}

}  // namespace

std::int64_t DailyMgr::systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void DailyMgr::awake() { registerInstance(this); }

std::string DailyMgr::filePath() const { return ClsData::G_RootPAthpersistentDataPath + DailyResults::kFileName; }

void DailyMgr::LoadResults() {
    const std::string path = filePath();
    const game::savedamage::SaveFileBytes file = game::savedamage::readSaveFile(path, DailyResults::kMaxFileBytes);
    // No file means nothing to load. resultsReadable_ stays true, so the first save can create the
    // file.
    if (file.state == game::savedamage::SaveFileBytes::State::Missing) return;
    // Starts as the read error; if deciphering or parsing throws instead, that message takes its
    // place in the log.
    std::string fault = file.error;
    if (file.state == game::savedamage::SaveFileBytes::State::Read) {
        try {
            DailyResults::parsePlain(game::savedamage::decipherLines(file.bytes, path), results_);
            return;
        } catch (const std::exception& e) {
            fault = e.what();
        }
    }
    // A damaged file is kept aside, never overwritten; when it cannot be moved it stays as it is.
    resultsReadable_ = game::savedamage::keepAside(path, kLoadLabel, fault);
}

void DailyMgr::saveResults() const {
    // While the damaged file still sits at this path, new results live in memory only.
    if (!resultsReadable_) return;
    game::savewriter::write(filePath(), game::savedamage::encipherLines(results_.plainText()),
                            "DailyMgr::SaveResults error=");
}

// Null unless the manager exists, holds a client and that client is signed in, so callers need a
// single test for being offline.
services::GameServicesClient* DailyMgr::client() const {
    GameGoogleManager* online = GameGoogleManager::instance;
    return online != nullptr && online->client && online->client->isAuthenticated() ? online->client.get() : nullptr;
}

void DailyMgr::FinishGame(int score, int beadsCleared, const std::string& line) {
    const rules::DailyBoard& board = boardOf(playingDay_);
    const DailyResults::Day result{playingDay_, score, beadsCleared, board.starsFor(score), false, line};
    const bool best = results_.record(result);
    if (best) saveResults();
    standing_.reset();
    standingText_.clear();
    const auto kept = results_.days.find(playingDay_);
    // True when the server has already answered for the day's stored result; being offline then
    // leaves nothing to announce.
    const bool held = kept != results_.days.end() && kept->second.posted;
    if (client() == nullptr) {
        standingText_ = held ? "" : N_("Offline: posted when you are back online");
        return;
    }
    standingText_ = N_("Posting...");
    // The day's best goes to the server; a play below it asks for the standing with that best.
    const DailyResults::Day& post = kept->second;
    // Set before the call: if the answer came during it, setting the flag afterwards would undo
    // the reset in landPost.
    posting_ = true;
    // Copied for the callback, because a better result may replace the stored one before the
    // answer arrives.
    const std::int64_t day = post.day;
    const int postScore = post.score;
    client()->reportDailyResult(
        {rules::dayText(day), post.line, post.score, post.beadsCleared},
        [this, day, postScore](const services::DailyResultReply& reply) { landPost(day, postScore, reply); });
}

void DailyMgr::landPost(std::int64_t day, int score, const services::DailyResultReply& reply) {
    posting_ = false;
    // The retry pause counts from the answer, not from the sending.
    sinceTry_ = 0;
    // The player may have moved to another day meanwhile; the stored result is then still marked,
    // but the card stays untouched.
    const bool forThisCard = day == playingDay_;
    switch (reply.verdict) {
        case services::DailyVerdict::Kept:
            if (results_.markPosted(day, score)) saveResults();
            if (forThisCard) {
                standing_ = reply.standing;
                standingText_ = standingLine(reply.standing);
            }
            break;
        case services::DailyVerdict::Refused:
            // Sending it again cannot help: the day is closed, or the line proves less.
            if (results_.markPosted(day, score)) saveResults();
            LogMgr::Error("DailyMgr::Post error=", reply.error.empty() ? "refused" : reply.error);
            if (forThisCard) standingText_ = N_("The server did not take this result");
            break;
        // Nothing is marked here, so the result stays unposted and a later postWaiting can send it
        // again.
        case services::DailyVerdict::Failed:
            if (forThisCard) standingText_ = N_("Offline: posted when you are back online");
            break;
    }
}

void DailyMgr::postWaiting() {
    services::GameServicesClient* online = client();
    if (online == nullptr || posting_) return;
    const std::vector<DailyResults::Day> waiting = results_.unposted(clock());
    if (waiting.empty()) return;
    // One result per try; the others wait for later rounds.
    const DailyResults::Day& first = waiting.front();
    posting_ = true;
    const std::int64_t day = first.day;
    const int score = first.score;
    online->reportDailyResult(
        {rules::dayText(day), first.line, first.score, first.beadsCleared},
        [this, day, score](const services::DailyResultReply& reply) { landPost(day, score, reply); });
}

void DailyMgr::update() {
    if (instance != this) return;
    // sinceTry_ starts at kRetrySeconds, so the first frame already tries instead of waiting 20
    // seconds.
    sinceTry_ += scene().clock().deltaTime();
    if (sinceTry_ < kRetrySeconds) return;
    sinceTry_ = 0;
    postWaiting();
}

void DailyMgr::LoadDay(std::int64_t day, std::function<void(const std::optional<services::DailyDayPage>&)> done) {
    services::GameServicesClient* online = client();
    if (online == nullptr) {
        // Offline, done runs before LoadDay returns, so a caller must be ready for it at once.
        done(std::nullopt);
        return;
    }
    online->loadDailyDay(rules::dayText(day), std::move(done));
}
