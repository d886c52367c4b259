#include "services/ServerGameServices.h"

// The calls of the server back end on the main thread: each hands its requests to the worker
// (ServerWorker) and lands the decoded reply (ServerReplies) in a later frame.
#include <algorithm>
#include <limits>

#include "engine/AtomicFile.h"
#include "engine/Platform.h"
#include "engine/Translation.h"
#include "protocol/Bounds.h"
#include "protocol/Keys.h"
#include "protocol/Routes.h"
#include "services/CompletionQueue.h"
#include "services/DailyReplies.h"
#include "services/DeviceIdentity.h"
#include "services/ServerReplies.h"
#include "services/ServerRequests.h"
#include "services/ServerWorker.h"
#include "services/ServiceFaults.h"
#include "services/ServiceTexts.h"

namespace services {

using namespace protocol;  // the routes, keys, bounds and statuses, by their short names
using json = nlohmann::json;

// ---- The client on the main thread

ServerGameServices::ServerGameServices(CompletionQueue& queue, ServerSettings settings, std::string identityPath,
                                       std::string displayName, std::vector<BoardDefinition> boards)
    : queue_(queue),
      settings_(std::move(settings)),
      identityPath_(std::move(identityPath)),
      boards_(std::move(boards)),
      alive_(std::make_shared<bool>(true)) {
    std::string name = displayName.empty() ? LocalGameServices::systemUserName() : std::move(displayName);
    name = firstCharacters(std::move(name), kMaxDisplayNameCharacters);
    worker_ = std::make_shared<Worker>(settings_, identityPath_, std::move(name));
}

ServerGameServices::~ServerGameServices() {
    *alive_ = false;
    worker_.reset();
}

ServerGameServicesStats ServerGameServices::stats() const { return worker_->stats(); }

void ServerGameServices::debug(const std::string& line) const {
    if (configuration_.debugLog) engine::consoleLog("[game server] " + line);
}

template <class Result>
void ServerGameServices::run(std::function<Result(Worker&)> work, std::function<void(Result&)> land) {
    const CompletionQueue::Poster poster = queue_.poster();
    const long long issued = queue_.frame();
    worker_->enqueue(
        [this, poster, issued, alive = alive_, work = std::move(work), land = std::move(land)](Worker& worker) mutable {
            auto result = std::make_shared<Result>(work(worker));
            const bool reachable = worker.reachable();
            poster.post(
                [this, alive, result, reachable, land = std::move(land)] {
                    if (!*alive) return;
                    reachable_ = reachable;
                    land(*result);
                },
                issued);
        });
}

void ServerGameServices::initialize(const ClientConfiguration& configuration) {
    configuration_ = configuration;
    initialized_ = true;
    debug("initialised, server " + settings_.url);
}

void ServerGameServices::authenticate(std::function<void(bool, const std::string&)> done) {
    if (!initialized_ || ServiceFaults::consume(ServiceFault::SignIn)) {
        const std::string error = initialized_ ? "sign-in switched off" : "client not initialised";
        player_.reset();
        lastFailure_ = {initialized_ ? SignInProblem::Unreachable : SignInProblem::Refused, {}};
        debug("sign-in failed: " + error);
        queue_.deliverLater([done = std::move(done), error] { done(false, error); });
        return;
    }
    run<SignIn>([](Worker& worker) { return worker.signInStored(); },
                [this, done = std::move(done)](SignIn& result) {
                    if (result.ok)
                        player_ = Player{result.accountId, result.displayName, result.loginName};
                    else
                        player_.reset();
                    lastFailure_ = result.ok ? SignInFailure{} : result.failure;
                    debug(result.ok ? "signed in as " + result.displayName : "sign-in failed: " + result.error);
                    done(result.ok, result.error);
                });
}

void ServerGameServices::signOut() {
    player_.reset();
    openSlots_.clear();
    // Forgotten here as well as on the worker: a game that quits at once must not come back signed in.
    if (!identityPath_.empty() && engine::fileExists(identityPath_)) {
        try {
            DeviceIdentity::storeSession(identityPath_, "");
        } catch (const std::exception& e) {
            debug(std::string("the kept session could not be dropped: ") + e.what());
        }
    }
    worker_->enqueue([](Worker& worker) { worker.signOut(); });
    debug("signed out");
}

void ServerGameServices::giveCredentials(const std::string& name, const std::string& password, AccountDone done) {
    if (!player_) {
        queue_.deliverLater([done = std::move(done)] { done(N_("Sign in first.")); });
        return;
    }
    run<Reply>(
        [name, password](Worker& worker) {
            const json body = passwordBody(name, password);
            return worker.session(kSetCredentials.method, kSetCredentials.path(), &body);
        },
        [this, done = std::move(done)](Reply& reply) {
            const auto given = textOf(reply.body, kName, kMaxLoginName);
            if (reply.ok() && given && player_) player_->loginName = *given;
            debug("credentials: " + (reply.ok() ? std::string("given") : reply.error));
            done(reply.ok() && given ? std::string() : accountMessage(reply));
        });
}

void ServerGameServices::setDisplayName(const std::string& name, AccountDone done) {
    if (!player_) {
        queue_.deliverLater([done = std::move(done)] { done(N_("Sign in first.")); });
        return;
    }
    run<Reply>(
        [name](Worker& worker) {
            const json body = displayNameBody(name);
            return worker.session(kSetDisplayName.method, kSetDisplayName.path(), &body);
        },
        [this, done = std::move(done)](Reply& reply) {
            const auto kept = textOf(reply.body, kDisplayName, kMaxDisplayName);
            if (reply.ok() && kept && player_) player_->displayName = *kept;
            debug("display name: " + (reply.ok() ? std::string("changed") : reply.error));
            if (reply.ok() && kept)
                done("");
            else
                done(reply.status == kBadRequest ? N_("That name cannot be used: 1 to 64 characters, not only spaces.")
                                                 : accountMessage(reply));
        });
}

void ServerGameServices::signInWithPassword(const std::string& name, const std::string& password, AccountDone done) {
    run<SignIn>([name, password](Worker& worker) { return worker.signInPassword(name, password); },
                [this, done = std::move(done)](SignIn& result) {
                    if (result.ok) {
                        player_ = Player{result.accountId, result.displayName, result.loginName};
                        openSlots_.clear();  // slots opened for the other account are not this one's
                    }
                    debug(result.ok ? "signed in with a password as " + result.displayName
                                    : "password sign-in: " + result.error);
                    done(result.ok ? std::string() : result.error);
                });
}

// ---- Leaderboards

void ServerGameServices::reportScore(std::int64_t score, const std::string& boardId, std::function<void(bool)> done) {
    if (!player_ || ServiceFaults::consume(ServiceFault::Post)) {
        debug("post " + std::to_string(score) + " to " + boardId + ": failed");
        queue_.deliverLater([done = std::move(done)] { done(false); });
        return;
    }
    run<Reply>(
        [score, boardId](Worker& worker) {
            const json body = scoreBody(score);
            return worker.session(kPostScore.method, kPostScore.path(boardId), &body);
        },
        [this, score, boardId, done = std::move(done)](Reply& reply) {
            debug("post " + std::to_string(score) + " to " + boardId +
                  (reply.ok() ? ": recorded" : ": " + reply.error));
            done(reply.ok());
        });
}

void ServerGameServices::reportStageResult(const StageResultClaim& claim,
                                           std::function<void(const StageResultReply&)> done) {
    const std::string what = std::string("stage result ") + claim.set + std::to_string(claim.stage + 1);
    if (!player_ || ServiceFaults::consume(ServiceFault::Post)) {
        debug("post " + what + ": failed");
        queue_.deliverLater([done = std::move(done)] { done({}); });
        return;
    }
    run<Reply>(
        [claim](Worker& worker) {
            const json body = stageResultBody(claim);
            return worker.session(kPostStageResult.method, kPostStageResult.path(), &body);
        },
        [this, what, done = std::move(done)](Reply& reply) {
            debug("post " + what + ": " + std::to_string(reply.status) + (reply.ok() ? "" : " " + reply.error));
            done(stageResultReplyOf(reply));
        });
}

void ServerGameServices::loadStageResults(std::function<void(const std::optional<VerifiedStageResults>&)> done) {
    if (!player_ || ServiceFaults::consume(ServiceFault::Load)) {
        queue_.deliverLater([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    run<Reply>(
        [](Worker& worker) { return worker.session(kListStageResults.method, kListStageResults.path()); },
        [done = std::move(done)](Reply& reply) { done(reply.ok() ? stageResultsOf(reply.body) : std::nullopt); });
}

void ServerGameServices::loadScores(const std::string& boardId,
                                    std::function<void(const std::vector<LeaderboardEntry>&)> done) {
    if (!player_ || ServiceFaults::consume(ServiceFault::Load)) {
        debug("load " + boardId + ": failed");
        queue_.deliverLater([done = std::move(done)] { done({}); });
        return;
    }
    const std::string me = player_->accountId;
    run<std::optional<std::vector<LeaderboardEntry>>>(
        [boardId, me](Worker& worker) -> std::optional<std::vector<LeaderboardEntry>> {
            const Reply top =
                worker.session(kTopScores.method, withQuery(kTopScores.path(boardId), kLimit, kDefaultPageSize));
            auto page = top.ok() ? pageOf(top.body) : std::nullopt;
            if (!page) return std::nullopt;
            // The default page always holds the player's own entry when there is one.
            std::vector<LeaderboardEntry> entries = std::move(page->second);
            if (std::none_of(entries.begin(), entries.end(),
                             [&](const LeaderboardEntry& e) { return e.userId == me; })) {
                const Reply own = worker.session(kAroundMe.method, withQuery(kAroundMe.path(boardId), kRadius, 0));
                if (own.ok()) {
                    auto mine = pageOf(own.body);
                    if (!mine) return std::nullopt;
                    for (LeaderboardEntry& entry : mine->second)
                        if (entry.userId == me) entries.push_back(std::move(entry));
                } else if (own.status != kNotFound) {  // no score of the player's yet
                    return std::nullopt;
                }
            }
            return entries;
        },
        [this, boardId, done = std::move(done)](std::optional<std::vector<LeaderboardEntry>>& page) {
            debug("load " + boardId + ": " +
                  (page ? std::to_string(page->size()) + " entries" : std::string("failed")));
            done(page ? *page : std::vector<LeaderboardEntry>{});
        });
}

void ServerGameServices::showLeaderboardUI() {
    if (!player_) {
        debug("leaderboard screen: no player signed in");
        if (screen_ != nullptr) screen_->showFailure(N_("Not signed in."));
        return;
    }
    run<std::optional<std::vector<LeaderboardSummary>>>(
        [boards = boards_](Worker& worker) -> std::optional<std::vector<LeaderboardSummary>> {
            std::vector<LeaderboardSummary> list;
            for (const BoardDefinition& board : boards) {
                LeaderboardSummary summary;
                summary.boardId = board.id;
                summary.title = board.title;
                const Reply own = worker.session(kMyRank.method, kMyRank.path(board.id));
                if (own.ok()) {
                    const auto standing = rankOf(own.body);
                    if (!standing) return std::nullopt;
                    summary.hasScore = true;
                    summary.formattedValue = formatGroupedScore(standing->score);
                    summary.rank = standing->rank;
                    summary.entryCount = standing->playerCount;
                } else if (own.status == kNotFound) {
                    const Reply top =
                        worker.session(kTopScores.method, withQuery(kTopScores.path(board.id), kLimit, 1));
                    const auto page = top.ok() ? pageOf(top.body) : std::nullopt;
                    if (!page) return std::nullopt;
                    summary.entryCount = page->first;
                } else {
                    return std::nullopt;
                }
                list.push_back(std::move(summary));
            }
            return list;
        },
        [this](std::optional<std::vector<LeaderboardSummary>>& list) {
            debug(list ? "leaderboard screen" : "leaderboard screen failed: the server did not answer");
            if (screen_ == nullptr) return;
            if (list)
                screen_->showBoards(*list);
            else
                screen_->showFailure(reachable_ ? N_("The server cannot do this now. Try again later.")
                                                : N_("The server cannot be reached. Check the connection."));
        });
}

void ServerGameServices::loadBoardPage(const std::string& boardId, int radius,
                                       std::function<void(const std::optional<BoardPage>&)> done) {
    if (!player_ || ServiceFaults::consume(ServiceFault::Load)) {
        queue_.deliverLater([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    run<std::optional<BoardPage>>(
        [boardId, radius](Worker& worker) -> std::optional<BoardPage> {
            BoardPage page;
            page.boardId = boardId;
            const Reply top =
                worker.session(kTopScores.method, withQuery(kTopScores.path(boardId), kLimit, kDefaultTopLimit));
            auto best = top.ok() ? pageOf(top.body) : std::nullopt;
            if (!best) return std::nullopt;
            page.playerCount = best->first;
            page.top = std::move(best->second);
            const Reply around = worker.session(
                kAroundMe.method, withQuery(kAroundMe.path(boardId), kRadius, std::clamp(radius, 0, kMaxRadius)));
            if (around.ok()) {
                auto near = pageOf(around.body);
                if (!near) return std::nullopt;
                page.aroundMe = std::move(near->second);
            } else if (around.status != kNotFound) {
                return std::nullopt;
            }
            return page;
        },
        [done = std::move(done)](std::optional<BoardPage>& page) { done(page); });
}

// ---- Saved games

void ServerGameServices::openWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                                             ConflictResolutionStrategy strategy, OpenCallback done) {
    (void)source;    // the server holds the one copy
    (void)strategy;  // conflicts are resolved at the commit, by played time
    const SavedGameRequestStatus status = openRefusal(player_.has_value(), configuration_.enableSavedGames, filename);
    if (status != SavedGameRequestStatus::Success) {
        SavedGameMetadata game;
        game.filename = filename;
        debug("open " + filename + ": " + statusName(status));
        queue_.deliverLater([done = std::move(done), status, game] { done(status, game); });
        return;
    }
    struct Opened {
        SavedGameRequestStatus status = SavedGameRequestStatus::InternalError;
        SavedGameMetadata game;
        std::vector<std::uint8_t> data;
        std::string error;
    };
    run<Opened>(
        [filename](Worker& worker) {
            Opened opened;
            opened.game.filename = filename;
            const Reply reply = worker.session(kReadSlot.method, kReadSlot.path(filename));
            if (reply.status == kNotFound) {  // never written: version 0, no data
                opened.status = SavedGameRequestStatus::Success;
                return opened;
            }
            if (!reply.ok()) {
                opened.status = statusOf(reply);
                opened.error = reply.error;
                return opened;
            }
            auto slot = slotWithDataOf(reply.body);
            if (!slot || slot->game.filename != filename) {
                opened.error = "the slot in the reply is malformed";
                return opened;
            }
            opened.status = SavedGameRequestStatus::Success;
            opened.game = std::move(slot->game);
            opened.data = std::move(slot->data);
            return opened;
        },
        [this, done = std::move(done)](Opened& opened) {
            if (opened.status == SavedGameRequestStatus::Success && !player_)
                opened.status = SavedGameRequestStatus::AuthenticationError;  // signed out meanwhile
            if (opened.status == SavedGameRequestStatus::Success) {
                opened.game.isOpen = true;
                openSlots_.remember(opened.game, std::move(opened.data));
            }
            debug("open " + opened.game.filename + ": " + statusName(opened.status) +
                  (opened.error.empty() ? "" : " (" + opened.error + ")"));
            done(opened.status, opened.game);
        });
}

void ServerGameServices::commitUpdates(std::vector<SlotCommit> commits, CommitAllCallback done) {
    commitSet(std::move(commits), std::move(done), false);
}

void ServerGameServices::replaceSlots(std::vector<SlotCommit> commits, CommitAllCallback done) {
    commitSet(std::move(commits), std::move(done), true);
}

void ServerGameServices::commitSet(std::vector<SlotCommit> commits, CommitAllCallback done, bool replacing) {
    SavedGameRequestStatus status =
        commits.empty() ? SavedGameRequestStatus::BadInputError : SavedGameRequestStatus::Success;
    std::vector<std::string> names;
    for (const SlotCommit& commit : commits) {
        if (status != SavedGameRequestStatus::Success) break;
        status = openSlots_.commitStatus(player_.has_value(), commit.game, commit.data.size());
        // Each slot of the commit counts as one call of the service, so a fault can hit any of them.
        if (status == SavedGameRequestStatus::Success && ServiceFaults::consume(ServiceFault::Commit))
            status = SavedGameRequestStatus::InternalError;
        names.push_back(commit.game.filename);
    }
    if (status != SavedGameRequestStatus::Success) {
        debug(std::string("commit: ") + statusName(status));
        queue_.deliverLater([done = std::move(done), status] { done(status, {}); });
        return;
    }
    struct Committed {
        SavedGameRequestStatus status = SavedGameRequestStatus::InternalError;
        std::vector<SavedGameMetadata> written;
        std::string error;
    };
    run<Committed>(
        [body = slotSetBody(commits, replacing), count = commits.size()](Worker& worker) {
            Committed committed;
            const Reply reply = worker.session(kWriteSlotSet.method, kWriteSlotSet.path(), &body);
            if (!reply.ok()) {
                // A conflict: another installation wrote a slot since it was opened. Nothing of this
                // set is written; the game opens the slots again and merges its progress into them.
                if (reply.status == kConflict) worker.countConflict();
                committed.status = statusOf(reply);
                committed.error = reply.error;
                return committed;
            }
            auto written = writtenSlotsOf(reply.body, count);
            if (!written) {
                committed.error = "the commit reply is malformed";
                return committed;
            }
            committed.status = SavedGameRequestStatus::Success;
            committed.written = std::move(*written);
            return committed;
        },
        [this, names, done = std::move(done)](Committed& committed) {
            if (committed.status == SavedGameRequestStatus::Success)
                for (const std::string& name : names) openSlots_.close(name);  // a commit closes the slot
            std::string list;
            for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
            debug("commit " + list + ": " + statusName(committed.status) +
                  (committed.error.empty() ? "" : " (" + committed.error + ")"));
            done(committed.status, committed.written);
        });
}

void ServerGameServices::readBinaryData(const SavedGameMetadata& game, ReadCallback done) {
    SavedGameRequestStatus status = openSlots_.readStatus(player_.has_value(), game);
    if (status == SavedGameRequestStatus::Success && ServiceFaults::consume(ServiceFault::Read))
        status = SavedGameRequestStatus::InternalError;
    // The open brought the slot's data with it.
    std::vector<std::uint8_t> data =
        status == SavedGameRequestStatus::Success ? openSlots_.dataOf(game.filename) : std::vector<std::uint8_t>{};
    debug("read " + game.filename + " (" + std::to_string(data.size()) + " bytes): " + statusName(status));
    queue_.deliverLater([done = std::move(done), status, data = std::move(data)] { done(status, data); });
}

}  // namespace services

namespace services {

void ServerGameServices::reportDailyResult(const DailyResultClaim& claim,
                                           std::function<void(const DailyResultReply&)> done) {
    if (!player_ || ServiceFaults::consume(ServiceFault::Post)) {
        debug("post daily result " + claim.date + ": failed");
        queue_.deliverLater([done = std::move(done)] { done({}); });
        return;
    }
    run<Reply>(
        [claim](Worker& worker) {
            const json body = dailyResultBody(claim);
            return worker.session(kPostDailyResult.method, kPostDailyResult.path(), &body);
        },
        [this, date = claim.date, done = std::move(done)](Reply& reply) {
            debug("post daily result " + date + ": " + std::to_string(reply.status) +
                  (reply.ok() ? "" : " " + reply.error));
            done(dailyResultReplyOf(reply));
        });
}

void ServerGameServices::loadDailyDay(const std::string& date,
                                      std::function<void(const std::optional<DailyDayPage>&)> done) {
    if (!player_ || ServiceFaults::consume(ServiceFault::Load)) {
        queue_.deliverLater([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    run<Reply>([date](Worker& worker) { return worker.session(kDailyDay.method, kDailyDay.path(date)); },
               [done = std::move(done)](Reply& reply) { done(reply.ok() ? dailyDayOf(reply.body) : std::nullopt); });
}

}  // namespace services
