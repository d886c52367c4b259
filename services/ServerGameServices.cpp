#include "services/ServerGameServices.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Platform.h"
#include "engine/Translation.h"
#include "persist/Base64.h"
#include "services/CompletionQueue.h"
#include "services/DeviceIdentity.h"
#include "services/HttpGuards.h"
#include "services/LocalAccountStore.h"
#include "services/ServiceFaults.h"
#include "services/ServiceTexts.h"

namespace services {

namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

constexpr std::size_t kMaxDisplayNameBytes = 64;

// One answer of the server. status 0: no answer (down, cut off at the deadline, unreadable reply).
struct Reply {
    int status = 0;
    json body;
    std::string error;
    bool ok() const { return status >= 200 && status < 300; }
};

struct SignIn {
    bool ok = false;
    std::string error;
    std::string accountId, displayName, loginName;
};

std::optional<std::int64_t> integerOf(const json& object, const char* key, std::int64_t min = 0,
                                      std::int64_t max = std::numeric_limits<std::int64_t>::max()) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    const std::int64_t value = it->get<std::int64_t>();
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<std::string> textOf(const json& object, const char* key, std::size_t maxBytes) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    std::string text = it->get<std::string>();
    if (text.size() > maxBytes) return std::nullopt;
    return text;
}

std::optional<LeaderboardEntry> entryOf(const json& item) {
    const auto rank = integerOf(item, "rank", 1, std::numeric_limits<int>::max());
    const auto account = integerOf(item, "account_id", 1);
    const auto name = textOf(item, "display_name", kMaxDisplayNameBytes);
    const auto score = integerOf(item, "score");
    if (!rank || !account || !name || !score) return std::nullopt;
    return LeaderboardEntry{std::to_string(*account), *name, *score, formatGroupedScore(*score), static_cast<int>(*rank)};
}

// A page of the board API ("player_count", "entries"); nullopt when any of it is malformed.
std::optional<std::pair<int, std::vector<LeaderboardEntry>>> pageOf(const json& body) {
    const auto count = integerOf(body, "player_count", 0, std::numeric_limits<int>::max());
    const auto entries = body.is_object() ? body.find("entries") : body.end();
    if (!count || entries == body.end() || !entries->is_array()) return std::nullopt;
    std::vector<LeaderboardEntry> list;
    for (const json& item : *entries) {
        auto entry = entryOf(item);
        if (!entry) return std::nullopt;
        list.push_back(std::move(*entry));
    }
    return std::make_pair(static_cast<int>(*count), std::move(list));
}

// A slot of the slot API, without its data.
std::optional<SavedGameMetadata> slotOf(const json& item) {
    SavedGameMetadata game;
    const auto name = textOf(item, "name", 100);
    const auto version = integerOf(item, "version", 1);
    const auto played = integerOf(item, "played_ms");
    const auto modified = integerOf(item, "modified_ms");
    const auto description = textOf(item, "description", 1024);
    if (!name || !version || !played || !modified || !description) return std::nullopt;
    game.filename = *name;
    game.revision = *version;
    game.totalTimePlayed = std::chrono::milliseconds(*played);
    game.lastModifiedMs = *modified;
    game.description = *description;
    return game;
}

std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text) {
    try {
        return decodeBase64(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

SavedGameRequestStatus statusOf(const Reply& reply) {
    if (reply.status == 0) return SavedGameRequestStatus::TimeoutError;
    if (reply.status == 401) return SavedGameRequestStatus::AuthenticationError;
    return SavedGameRequestStatus::InternalError;
}

// The account screen's messages for what the server refused.
std::string accountMessage(const Reply& reply) {
    switch (reply.status) {
        case 0: return N_("The server does not answer. Try again later.");
        case 400: return N_("A name is 3 to 32 of a-z, 0-9, '.', '_' and '-'; a password 8 to 128 characters.");
        case 401: return N_("Wrong name or password.");
        case 409: return N_("That name is taken. Choose another.");
        case 429: return N_("Too many tries. Wait a moment.");
        default: return N_("The server cannot do this now. Try again later.");
    }
}

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

// ---- The worker: every request, on one thread, in order

class ServerGameServices::Worker {
public:
    Worker(ServerSettings settings, std::string identityPath, std::string displayName)
        : settings_(std::move(settings)), identityPath_(std::move(identityPath)), displayName_(std::move(displayName)) {
        const std::string url = withoutTrailingSlash(settings_.url);
        const std::string scheme = url.rfind("https://", 0) == 0 ? "https://" : "http://";
        const std::string rest = url.substr(std::min(url.size(), scheme.size()));
        const auto slash = rest.find('/');
        origin_ = scheme + rest.substr(0, slash);
        base_ = slash == std::string::npos ? std::string() : rest.substr(slash);
        thread_ = std::thread([this] { loop(); });
    }
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            jobs_.clear();
        }
        changed_.notify_all();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void enqueue(std::function<void(Worker&)> job) {
        {
            std::lock_guard lock(mutex_);
            if (closing_) return;
            jobs_.push_back(std::move(job));
        }
        changed_.notify_all();
    }

    ServerGameServicesStats stats() const {
        std::lock_guard lock(mutex_);
        return stats_;
    }
    void countConflictRetry() {
        std::lock_guard lock(mutex_);
        ++stats_.conflictRetries;
    }

    // ---- Worker thread only

    // A request without the session.
    Reply request(const std::string& method, const std::string& path, const json* body) {
        return send(method, path, body, std::string());
    }

    // A request of the signed-in account. A device session the server no longer knows (expired)
    // is renewed once, silently; a session of a password sign-in is not (the player signs in again).
    Reply session(const std::string& method, const std::string& path, const json* body = nullptr) {
        if (token_.empty()) return Reply{401, json::object(), "not signed in"};
        Reply reply = send(method, path, body, token_);
        if (reply.status == 401 && deviceSession_) {
            token_.clear();
            if (signInDevice().ok) reply = send(method, path, body, token_);
        }
        if (reply.status == 401) {
            token_.clear();
            forgetStoredSession();  // a password session the server dropped: the next start signs in afresh
        }
        return reply;
    }

    // The start-up sign-in: the password session kept from an earlier run while the server still
    // knows it, else the device's own account. A server that does not answer keeps the stored session.
    SignIn signInStored() {
        std::string stored;
        try {
            stored = DeviceIdentity::loadOrCreate(identityPath_).sessionToken;
        } catch (const std::exception& e) {
            SignIn result;
            result.error = e.what();
            return result;
        }
        if (stored.empty()) return signInDevice();
        const Reply info = send("GET", "/v1/account", nullptr, stored);
        if (info.status == 401) {
            forgetStoredSession();
            return signInDevice();
        }
        SignIn result;
        const auto account = integerOf(info.body, "account_id", 1);
        const auto name = textOf(info.body, "display_name", kMaxDisplayNameBytes);
        if (!info.ok() || !account || !name) {
            result.error = info.ok() ? "the account reply is malformed" : "sign-in refused: " + info.error;
            return result;
        }
        token_ = stored;
        deviceSession_ = false;
        result.ok = true;
        result.accountId = std::to_string(*account);
        result.displayName = *name;
        result.loginName = textOf(info.body, "name", 64).value_or("");
        return result;
    }

    SignIn signInDevice() {
        SignIn result;
        DeviceIdentity identity;
        try {
            identity = DeviceIdentity::loadOrCreate(identityPath_);
        } catch (const std::exception& e) {
            result.error = e.what();
            return result;
        }
        json body = {{"device_id", identity.deviceId}, {"device_secret", identity.secret}};
        if (!displayName_.empty()) body["display_name"] = displayName_;
        return adoptSession(request("POST", "/v1/auth/device", &body), true);
    }

    SignIn signInPassword(const std::string& name, const std::string& password) {
        const json body = {{"name", name}, {"password", password}};
        const Reply reply = request("POST", "/v1/auth/password", &body);
        if (!reply.ok()) {
            SignIn result;
            result.error = accountMessage(reply);
            return result;
        }
        SignIn result = adoptSession(reply, false);
        if (result.ok) {
            try {
                DeviceIdentity::storeSession(identityPath_, token_);
            } catch (const std::exception& e) {
                // Signed in all the same; only the next start will not find this account.
                engine::consoleLog(std::string("[game server] the session could not be kept: ") + e.what());
            }
        }
        return result;
    }

    void signOut() {
        if (!token_.empty()) send("POST", "/v1/auth/signout", nullptr, token_);
        token_.clear();
        deviceSession_ = false;
        forgetStoredSession();
    }

    bool signedIn() const { return !token_.empty(); }

private:
    void forgetStoredSession() {
        if (identityPath_.empty() || !engine::fileExists(identityPath_)) return;
        try {
            DeviceIdentity::storeSession(identityPath_, "");
        } catch (const std::exception& e) {
            engine::consoleLog(std::string("[game server] the kept session could not be dropped: ") + e.what());
        }
    }

    SignIn adoptSession(const Reply& reply, bool device) {
        SignIn result;
        const auto token = textOf(reply.body, "token", 64);
        const auto account = integerOf(reply.body, "account_id", 1);
        const auto name = textOf(reply.body, "display_name", kMaxDisplayNameBytes);
        if (!reply.ok() || !token || token->size() != 64 || !account || !name) {
            result.error = reply.ok() ? "the sign-in reply is malformed" : "sign-in refused: " + reply.error;
            return result;
        }
        token_ = *token;
        deviceSession_ = device;
        result.ok = true;
        result.accountId = std::to_string(*account);
        result.displayName = *name;
        const Reply info = send("GET", "/v1/account", nullptr, token_);
        if (info.ok()) result.loginName = textOf(info.body, "name", 64).value_or("");
        return result;
    }

    Reply send(const std::string& method, const std::string& path, const json* body, const std::string& token) {
        Reply reply = exchange(method, path, body, token);
        std::lock_guard lock(mutex_);
        ++stats_.requests;
        if (!reply.ok()) ++stats_.failures;
        return reply;
    }

    httplib::Client& client() {
        if (!client_) {
            client_ = std::make_unique<httplib::Client>(origin_);
            setClientTimeouts(*client_, settings_.timeout);
            client_->set_keep_alive(true);
            if (!settings_.caFile.empty()) client_->set_ca_cert_path(settings_.caFile.c_str());
            client_->enable_server_certificate_verification(true);
        }
        return *client_;
    }

    Reply exchange(const std::string& method, const std::string& path, const json* body, const std::string& token) {
        Reply reply;
        try {
            httplib::Request request;
            request.method = method;
            request.path = base_ + path;
            if (!token.empty()) request.headers.emplace("Authorization", "Bearer " + token);
            if (body != nullptr) {
                request.body = body->dump();
                request.headers.emplace("Content-Type", "application/json");
            }
            std::string text;
            bool tooLarge = false;
            request.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
                if (text.size() + length > kMaxReplyBytes) {
                    tooLarge = true;
                    return false;
                }
                text.append(data, length);
                return true;
            };
            RequestWatch::Cut cut = RequestWatch::Cut::None;
            httplib::Client& http = client();
            const httplib::Result result = [&] {
                const BrokenPipeHeld heldBack;
                const RequestWatch watch(http, Clock::now() + settings_.timeout, &closing_);
                httplib::Result got = http.send(request);
                cut = watch.cut();
                return got;
            }();
            if (cut != RequestWatch::Cut::None) {
                client_.reset();  // a cut-off leaves the connection in no state to reuse
                reply.error = cut == RequestWatch::Cut::Deadline
                                  ? "no whole reply within " + std::to_string(settings_.timeout.count()) + " ms"
                                  : "cancelled";
                return reply;
            }
            if (tooLarge) {
                client_.reset();
                reply.error = "the reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes";
                return reply;
            }
            if (!result) {
                client_.reset();
                reply.error = httplib::to_string(result.error());
                return reply;
            }
            std::string problem;
            bool refused = false;
            auto parsed = text.empty() ? std::optional<json>(json::object())
                                       : parseUntrustedJson(text, "the reply", kMaxNestingDepth, problem, refused);
            if (!parsed) {
                reply.error = problem;
                return reply;
            }
            reply.status = result->status;
            reply.body = std::move(*parsed);
            if (!reply.ok())
                reply.error = "status " + std::to_string(reply.status) + " " + textOf(reply.body, "error", 200).value_or("");
        } catch (const std::exception& e) {
            client_.reset();
            reply = Reply{};
            reply.error = e.what();
        }
        return reply;
    }

    void loop() {
        for (;;) {
            std::function<void(Worker&)> job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
                if (closing_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job(*this);
        }
    }

    const ServerSettings settings_;
    const std::string identityPath_;
    const std::string displayName_;
    std::string origin_;  // scheme://host[:port]
    std::string base_;    // the path the API lives under, "" at the root
    std::unique_ptr<httplib::Client> client_;
    std::string token_;
    bool deviceSession_ = false;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void(Worker&)>> jobs_;
    std::atomic<bool> closing_{false};
    ServerGameServicesStats stats_;
    std::thread thread_;
};

// ---- The client on the main thread

ServerGameServices::ServerGameServices(CompletionQueue& queue, ServerSettings settings, std::string identityPath,
                                       std::string displayName, std::vector<BoardDefinition> boards)
    : queue_(queue),
      settings_(std::move(settings)),
      identityPath_(std::move(identityPath)),
      boards_(std::move(boards)),
      alive_(std::make_shared<bool>(true)) {
    std::string name = displayName.empty() ? LocalGameServices::systemUserName() : std::move(displayName);
    if (name.size() > kMaxDisplayNameBytes) name.resize(kMaxDisplayNameBytes);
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
    worker_->enqueue([poster, issued, alive = alive_, work = std::move(work), land = std::move(land)](Worker& worker) mutable {
        auto result = std::make_shared<Result>(work(worker));
        poster.post([alive, result, land = std::move(land)] {
            if (*alive) land(*result);
        }, issued);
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
        debug("sign-in failed: " + error);
        queue_.deliverLater([done = std::move(done), error] { done(false, error); });
        return;
    }
    run<SignIn>(
        [](Worker& worker) { return worker.signInStored(); },
        [this, done = std::move(done)](SignIn& result) {
            if (result.ok)
                player_ = Player{result.accountId, result.displayName, result.loginName};
            else
                player_.reset();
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
            const json body = {{"name", name}, {"password", password}};
            return worker.session("PUT", "/v1/account/credentials", &body);
        },
        [this, done = std::move(done)](Reply& reply) {
            const auto given = textOf(reply.body, "name", 64);
            if (reply.ok() && given && player_) player_->loginName = *given;
            debug("credentials: " + (reply.ok() ? std::string("given") : reply.error));
            done(reply.ok() && given ? std::string() : accountMessage(reply));
        });
}

void ServerGameServices::signInWithPassword(const std::string& name, const std::string& password, AccountDone done) {
    run<SignIn>(
        [name, password](Worker& worker) { return worker.signInPassword(name, password); },
        [this, done = std::move(done)](SignIn& result) {
            if (result.ok) {
                player_ = Player{result.accountId, result.displayName, result.loginName};
                openSlots_.clear();  // slots opened for the other account are not this one's
            }
            debug(result.ok ? "signed in with a password as " + result.displayName : "password sign-in: " + result.error);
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
            const json body = {{"score", score}};
            return worker.session("POST", "/v1/boards/" + boardId + "/scores", &body);
        },
        [this, score, boardId, done = std::move(done)](Reply& reply) {
            debug("post " + std::to_string(score) + " to " + boardId + (reply.ok() ? ": recorded" : ": " + reply.error));
            done(reply.ok());
        });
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
            const Reply top = worker.session("GET", "/v1/boards/" + boardId + "/top?limit=" + std::to_string(kDefaultPageSize));
            auto page = top.ok() ? pageOf(top.body) : std::nullopt;
            if (!page) return std::nullopt;
            // The default page always holds the player's own entry when there is one.
            std::vector<LeaderboardEntry> entries = std::move(page->second);
            if (std::none_of(entries.begin(), entries.end(), [&](const LeaderboardEntry& e) { return e.userId == me; })) {
                const Reply own = worker.session("GET", "/v1/boards/" + boardId + "/around-me?radius=0");
                if (own.ok()) {
                    auto mine = pageOf(own.body);
                    if (!mine) return std::nullopt;
                    for (LeaderboardEntry& entry : mine->second)
                        if (entry.userId == me) entries.push_back(std::move(entry));
                } else if (own.status != 404) {  // 404: no score of the player's yet
                    return std::nullopt;
                }
            }
            return entries;
        },
        [this, boardId, done = std::move(done)](std::optional<std::vector<LeaderboardEntry>>& page) {
            debug("load " + boardId + ": " + (page ? std::to_string(page->size()) + " entries" : std::string("failed")));
            done(page ? *page : std::vector<LeaderboardEntry>{});
        });
}

void ServerGameServices::showLeaderboardUI() {
    if (!player_) {
        debug("leaderboard screen: no player signed in");
        return;
    }
    run<std::optional<std::vector<LeaderboardSummary>>>(
        [boards = boards_](Worker& worker) -> std::optional<std::vector<LeaderboardSummary>> {
            std::vector<LeaderboardSummary> list;
            for (const BoardDefinition& board : boards) {
                LeaderboardSummary summary;
                summary.boardId = board.id;
                summary.title = board.title;
                const Reply own = worker.session("GET", "/v1/boards/" + board.id + "/me");
                if (own.ok()) {
                    const auto score = integerOf(own.body, "score");
                    const auto rank = integerOf(own.body, "rank", 1, std::numeric_limits<int>::max());
                    const auto count = integerOf(own.body, "player_count", 0, std::numeric_limits<int>::max());
                    if (!score || !rank || !count) return std::nullopt;
                    summary.hasScore = true;
                    summary.formattedValue = formatGroupedScore(*score);
                    summary.rank = static_cast<int>(*rank);
                    summary.entryCount = static_cast<int>(*count);
                } else if (own.status == 404) {
                    const Reply top = worker.session("GET", "/v1/boards/" + board.id + "/top?limit=1");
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
            if (list && screen_ != nullptr) screen_->showBoards(*list);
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
            const Reply top = worker.session("GET", "/v1/boards/" + boardId + "/top?limit=10");
            auto best = top.ok() ? pageOf(top.body) : std::nullopt;
            if (!best) return std::nullopt;
            page.playerCount = best->first;
            page.top = std::move(best->second);
            const Reply around =
                worker.session("GET", "/v1/boards/" + boardId + "/around-me?radius=" + std::to_string(std::clamp(radius, 0, 25)));
            if (around.ok()) {
                auto near = pageOf(around.body);
                if (!near) return std::nullopt;
                page.aroundMe = std::move(near->second);
            } else if (around.status != 404) {
                return std::nullopt;
            }
            return page;
        },
        [done = std::move(done)](std::optional<BoardPage>& page) { done(page); });
}

// ---- Saved games

void ServerGameServices::openWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                                             ConflictResolutionStrategy strategy, OpenCallback done) {
    (void)source;     // the server holds the one copy
    (void)strategy;   // conflicts are resolved at the commit, by played time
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
            const Reply reply = worker.session("GET", "/v1/slots/" + filename);
            if (reply.status == 404) {  // never written: version 0, no data
                opened.status = SavedGameRequestStatus::Success;
                return opened;
            }
            if (!reply.ok()) {
                opened.status = statusOf(reply);
                opened.error = reply.error;
                return opened;
            }
            auto game = slotOf(reply.body);
            const auto encoded = textOf(reply.body, "data", 4 * ((LocalAccountStore::kMaxSlotBytes + 2) / 3));
            auto data = encoded ? base64Decode(*encoded) : std::nullopt;
            if (!game || game->filename != filename || !data || data->size() > LocalAccountStore::kMaxSlotBytes) {
                opened.error = "the slot in the reply is malformed";
                return opened;
            }
            opened.status = SavedGameRequestStatus::Success;
            opened.game = std::move(*game);
            opened.data = std::move(*data);
            return opened;
        },
        [this, done = std::move(done)](Opened& opened) {
            if (opened.status == SavedGameRequestStatus::Success && !player_)
                opened.status = SavedGameRequestStatus::AuthenticationError;  // signed out meanwhile
            if (opened.status == SavedGameRequestStatus::Success) {
                opened.game.isOpen = true;
                openSlots_[opened.game.filename] = OpenSlot{opened.game.revision, std::move(opened.data)};
            }
            debug("open " + opened.game.filename + ": " + statusName(opened.status) +
                  (opened.error.empty() ? "" : " (" + opened.error + ")"));
            done(opened.status, opened.game);
        });
}

SavedGameRequestStatus ServerGameServices::commitStatus(const SavedGameMetadata& game, std::size_t bytes) const {
    if (!player_) return SavedGameRequestStatus::AuthenticationError;
    const auto open = openSlots_.find(game.filename);
    if (!game.isOpen || open == openSlots_.end() || open->second.revision != game.revision ||
        bytes > LocalAccountStore::kMaxSlotBytes)
        return SavedGameRequestStatus::BadInputError;
    return SavedGameRequestStatus::Success;
}

void ServerGameServices::commitUpdates(std::vector<SlotCommit> commits, CommitAllCallback done) {
    SavedGameRequestStatus status = commits.empty() ? SavedGameRequestStatus::BadInputError : SavedGameRequestStatus::Success;
    json writes = json::array();
    std::vector<std::string> names;
    for (const SlotCommit& commit : commits) {
        if (status != SavedGameRequestStatus::Success) break;
        status = commitStatus(commit.game, commit.data.size());
        // Each slot of the commit counts as one call of the service, so a fault can hit any of them.
        if (status == SavedGameRequestStatus::Success && ServiceFaults::consume(ServiceFault::Commit))
            status = SavedGameRequestStatus::InternalError;
        names.push_back(commit.game.filename);
        writes.push_back({{"name", commit.game.filename},
                          {"base_version", commit.game.revision},
                          {"data", encodeBase64(commit.data)},
                          {"description", commit.update.description.value_or(commit.game.description)},
                          {"played_ms", commit.update.playedTime.value_or(commit.game.totalTimePlayed).count()}});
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
        [writes = std::move(writes)](Worker& worker) mutable {
            Committed committed;
            for (int attempt = 0;; ++attempt) {
                json body = {{"slots", writes}};
                const Reply reply = worker.session("PUT", "/v1/slots", &body);
                if (reply.ok()) {
                    const auto list = reply.body.is_object() ? reply.body.find("slots") : reply.body.end();
                    if (list == reply.body.end() || !list->is_array() || list->size() != writes.size()) {
                        committed.error = "the commit reply is malformed";
                        return committed;
                    }
                    for (const json& item : *list) {
                        auto game = slotOf(item);
                        if (!game) {
                            committed.error = "the commit reply is malformed";
                            committed.written.clear();
                            return committed;
                        }
                        committed.written.push_back(std::move(*game));
                    }
                    committed.status = SavedGameRequestStatus::Success;
                    return committed;
                }
                if (reply.status != 409 || attempt > 0) {
                    committed.status = statusOf(reply);
                    committed.error = reply.error;
                    return committed;
                }
                // Another installation wrote a slot since it was opened. The longer total play
                // time wins: a copy that has played longer is kept, else this set goes again on
                // top of the server's versions.
                const auto conflicts = reply.body.is_object() ? reply.body.find("conflicts") : reply.body.end();
                if (conflicts == reply.body.end() || !conflicts->is_array() || conflicts->empty()) {
                    committed.error = "the conflict reply is malformed";
                    return committed;
                }
                for (const json& copy : *conflicts) {
                    const auto name = textOf(copy, "name", 100);
                    const auto version = integerOf(copy, "version");
                    const auto played = integerOf(copy, "played_ms").value_or(0);
                    auto write = std::find_if(writes.begin(), writes.end(),
                                              [&](const json& w) { return name && w["name"] == *name; });
                    if (!name || !version || write == writes.end()) {
                        committed.error = "the conflict reply is malformed";
                        return committed;
                    }
                    if (played > (*write)["played_ms"].get<std::int64_t>()) {
                        committed.error = "slot " + *name + " holds a copy with a longer play time: it is kept";
                        return committed;
                    }
                    (*write)["base_version"] = *version;
                }
                worker.countConflictRetry();
            }
        },
        [this, names, done = std::move(done)](Committed& committed) {
            if (committed.status == SavedGameRequestStatus::Success)
                for (const std::string& name : names) openSlots_.erase(name);  // a commit closes the slot
            std::string list;
            for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
            debug("commit " + list + ": " + statusName(committed.status) +
                  (committed.error.empty() ? "" : " (" + committed.error + ")"));
            done(committed.status, committed.written);
        });
}

void ServerGameServices::readBinaryData(const SavedGameMetadata& game, ReadCallback done) {
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    std::vector<std::uint8_t> data;
    const auto open = openSlots_.find(game.filename);
    if (!player_) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (!game.isOpen || open == openSlots_.end() || open->second.revision != game.revision) {
        status = SavedGameRequestStatus::BadInputError;
    } else if (ServiceFaults::consume(ServiceFault::Read)) {
        status = SavedGameRequestStatus::InternalError;
    } else {
        data = open->second.data;  // the open brought the slot's data with it
    }
    debug("read " + game.filename + " (" + std::to_string(data.size()) + " bytes): " + statusName(status));
    queue_.deliverLater([done = std::move(done), status, data = std::move(data)] { done(status, data); });
}

}  // namespace services
