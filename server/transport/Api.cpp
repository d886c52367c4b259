#include "server/transport/Api.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>

#include "server/domain/Accounts.h"
#include "server/support/ApiError.h"
#include "server/support/Crypto.h"
#include "server/support/JsonBody.h"
#include "server/domain/Leaderboards.h"
#include "server/support/Log.h"
#include "server/support/Metrics.h"
#include "server/support/PasswordPool.h"
#include "server/storage/RankCache.h"
#include "server/domain/SlotStore.h"

namespace server {

namespace {

constexpr std::int64_t kMaxPlayedMs = std::int64_t{1} << 53;
constexpr std::size_t kMaxBoardId = 64;
constexpr std::size_t kMaxSlotName = 100;
constexpr std::size_t kMaxRealtimeKey = 128;

nlohmann::json sessionJson(const Session& session) {
    return {{"token", session.token},
            {"account_id", session.accountId},
            {"display_name", session.displayName},
            {"expires_at_ms", session.expiresAtMs},
            {"created", session.created}};
}

nlohmann::json slotJson(const SlotRecord& slot, bool withData) {
    nlohmann::json json = {{"name", slot.name},
                           {"version", slot.version},
                           {"description", slot.description},
                           {"played_ms", slot.playedMs},
                           {"modified_ms", slot.modifiedMs},
                           {"device", slot.device}};
    if (withData) json["data"] = base64Encode(slot.data);
    return json;
}

nlohmann::json pageJson(const BoardPage& page) {
    nlohmann::json entries = nlohmann::json::array();
    for (const BoardEntry& entry : page.entries)
        entries.push_back({{"rank", entry.rank},
                           {"account_id", entry.accountId},
                           {"display_name", entry.displayName},
                           {"score", entry.score}});
    return {{"player_count", page.playerCount}, {"entries", entries}};
}

// A whole-number query parameter within [min, max], or fallback when absent.
int queryNumber(const HttpRequest& request, const char* name, int fallback, int min, int max) {
    const auto given = request.parameter(name);
    if (!given) return fallback;
    const std::string& text = *given;
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        throw BadRequest(std::string("'") + name + "' must be a whole number");
    const int value = std::stoi(text);
    if (value < min || value > max)
        throw BadRequest(std::string("'") + name + "' must be from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

std::string bearerToken(const HttpRequest& request) {
    const std::string header = request.header("Authorization").value_or("");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0) return {};
    std::string token = header.substr(prefix.size());
    if (token.size() != 64 || token.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
    return token;
}

SlotWrite slotWriteOf(const nlohmann::json& body, std::string name) {
    SlotWrite write;
    write.name = std::move(name);
    if (!SlotStore::validName(write.name)) throw BadRequest("a slot name is 1 to 100 of A-Z a-z 0-9 . _ -");
    write.baseVersion = integerField(body, "base_version", 0, std::numeric_limits<std::int64_t>::max());
    const std::string encoded = textField(body, "data", 0, 4 * ((SlotStore::kMaxDataBytes + 2) / 3));
    const auto data = base64Decode(encoded);
    if (!data) throw BadRequest("'data' must be Base64");
    write.data = *data;
    write.description = optionalTextField(body, "description", SlotStore::kMaxDescriptionBytes).value_or("");
    write.playedMs = body.contains("played_ms") ? integerField(body, "played_ms", 0, kMaxPlayedMs) : 0;
    write.device = optionalTextField(body, "device", SlotStore::kMaxDeviceBytes).value_or("");
    return write;
}

}  // namespace

Api::Api(const ServerConfig& config, ApiServices services)
    : config_(config),
      services_(std::move(services)),
      byAddress_{"address", config.addressRatePerSecond, config.addressBurst},
      byToken_{"token", config.tokenRatePerSecond, config.tokenBurst},
      signIns_{"signin", config.signInRatePerSecond, config.signInBurst, true},  // never spent ahead of Redis
      limits_(config.redisKeyPrefix, config.sharedRateLimits) {
    addRoutes();
}

Api::~Api() = default;

void Api::attach(HttpFront& front) {
    std::vector<const PgQuery*> queries = Accounts::queries();
    for (const PgQuery* query : Leaderboards::queries()) queries.push_back(query);
    for (const PgQuery* query : SlotStore::queries()) queries.push_back(query);
    // postgres.pool_size: the connections lent for transactions, shared out among the loops.
    const std::size_t lent = std::max<std::size_t>(
        1, static_cast<std::size_t>(config_.postgresPoolSize) / std::max<std::size_t>(1, front.loopCount()));
    const RedisEndpoint redis{config_.redisSocket, config_.redisHost, config_.redisPort,
                              std::chrono::milliseconds(config_.redisTimeoutMs)};
    for (std::size_t i = 0; i < front.loopCount(); ++i)
        engines_.push_back(std::make_unique<LoopEngines>(front.loop(i), services_.blocking, config_.postgresConnection,
                                                         queries, lent, redis));
    limits_.batchOn(front.loop(0), engines_[0]->redis);
    front.onDrained = [this](std::size_t loop) {
        if (loop == 0) limits_.stopBatches();
        engines_[loop]->close();
    };
}

bool Api::PathPattern::match(const std::string& path, std::string& capture) const {
    if (maxLength == 0) return path == prefix;
    if (path.size() < prefix.size() + 1 + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::size_t length = path.size() - prefix.size() - suffix.size();
    if (length > maxLength) return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + length; ++i) {
        const char c = path[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-' || (dots && c == '.');
        if (!allowed) return false;
    }
    capture.assign(path, prefix.size(), length);
    return true;
}

void Api::add(std::string method, PathPattern path, std::string label, std::size_t maxBody, Access access,
              Handler handler) {
    routes_.push_back({std::move(method), std::move(path), std::move(label), maxBody, access, std::move(handler)});
}

void Api::addRoutes() {
    const std::string board = "/v1/boards/";
    const PathPattern slot{"/v1/slots/", kMaxSlotName};
    auto onLoop = [this](awaitable<Reply> (Api::*member)(Call&, LoopEngines&)) -> Handler {
        return [this, member](Call& call, LoopEngines& engines) { return (this->*member)(call, engines); };
    };
    add("POST", {"/v1/auth/device"}, "/v1/auth/device", kSmallBody, Access::SignIn, onLoop(&Api::signInDevice));
    add("POST", {"/v1/auth/password"}, "/v1/auth/password", kSmallBody, Access::SignIn, onLoop(&Api::signInPassword));
    add("POST", {"/v1/auth/signout"}, "/v1/auth/signout", kSmallBody, Access::Session, onLoop(&Api::signOut));
    add("GET", {"/v1/account"}, "/v1/account", 0, Access::Session, onLoop(&Api::account));
    add("PUT", {"/v1/account/credentials"}, "/v1/account/credentials", kSmallBody, Access::Session,
        onLoop(&Api::setCredentials));
    add("PUT", {"/v1/account/display_name"}, "/v1/account/display_name", kSmallBody, Access::Session,
        onLoop(&Api::setDisplayName));
    add("DELETE", {"/v1/account"}, "/v1/account", 0, Access::Session, onLoop(&Api::deleteAccount));
    add("GET", {"/v1/slots"}, "/v1/slots", 0, Access::Session, onLoop(&Api::listSlots));
    add("PUT", {"/v1/slots"}, "/v1/slots", kSlotSetBody, Access::Session, onLoop(&Api::writeSlotSet));
    add("GET", slot, "/v1/slots/:name", 0, Access::Session, onLoop(&Api::readSlot));
    add("GET", {"/v1/previous-slots"}, "/v1/previous-slots", 0, Access::Session, onLoop(&Api::listPreviousSlots));
    add("PUT", slot, "/v1/slots/:name", kSlotBody, Access::Session, onLoop(&Api::writeSlot));
    add("POST", {board, kMaxBoardId, true, "/scores"}, "/v1/boards/:board/scores", kSmallBody, Access::Session,
        onLoop(&Api::postScore));
    add("GET", {board, kMaxBoardId, true, "/top"}, "/v1/boards/:board/top", 0, Access::Public, onLoop(&Api::topScores));
    add("GET", {board, kMaxBoardId, true, "/around-me"}, "/v1/boards/:board/around-me", 0, Access::Session,
        onLoop(&Api::aroundMe));
    add("GET", {board, kMaxBoardId, true, "/me"}, "/v1/boards/:board/me", 0, Access::Session, onLoop(&Api::myRank));
    add("GET", {"/v1/db/", kMaxRealtimeKey, false, ".json"}, "/v1/db/:key.json", 0, Access::Public,
        onLoop(&Api::realtimeValue));
    add("GET", {"/healthz"}, "/healthz", 0, Access::Public, onLoop(&Api::health));
}

const Api::Route* Api::find(const HttpRequest& request, std::string& capture) const {
    for (const Route& route : routes_)
        if (route.method == request.method && route.path.match(request.path, capture)) return &route;
    return nullptr;
}

// Refuses, before its body is read, a request to no route, one whose declared body is above its
// route's cap, or whose body has no declared length.
std::optional<HttpAnswer> Api::refuseBeforeBody(const HttpRequest& head) {
    auto refuse = [&](int status, const std::string& message) {
        services_.metrics.recordRequest("(refused before the body)", status, 0);
        HttpAnswer answer;
        answer.status = status;
        answer.body = nlohmann::json({{"error", message}}).dump();
        answer.close = true;
        return answer;
    };
    if (head.method == "GET" && head.path == "/metrics") return std::nullopt;
    std::string capture;
    const Route* matched = find(head, capture);
    if (!matched) return refuse(404, "no such route");
    if (head.header("Transfer-Encoding").value_or("").find("chunked") != std::string::npos)
        return refuse(411, "a body must be sent with a Content-Length");
    const auto length = head.header("Content-Length");
    if (!length) return std::nullopt;
    if (length->empty() || length->size() > 12 || length->find_first_not_of("0123456789") != std::string::npos)
        return refuse(400, "bad Content-Length");
    if (std::stoull(*length) > matched->maxBody)
        return refuse(413, "the body is larger than the " + std::to_string(matched->maxBody) + " bytes this route takes");
    return std::nullopt;
}

awaitable<HttpAnswer> Api::handle(HttpRequest& request, std::size_t loop) {
    HttpAnswer answer;
    if (request.method == "GET" && request.path == "/metrics") {
        answer.body = services_.metrics.prometheusText();
        answer.contentType = "text/plain; version=0.0.4";
        co_return answer;
    }
    std::string capture;
    const Route* route = find(request, capture);
    if (!route) {  // the front refuses it before its body (refuseBeforeBody); answered alike here
        answer.status = 404;
        answer.body = nlohmann::json({{"error", "no such route"}}).dump();
        co_return answer;
    }
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = co_await dispatch(*route, std::move(capture), request, answer.headers, *engines_[loop]);
    answer.status = reply.status;
    answer.body = reply.body.dump();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    services_.metrics.recordRequest(route->label, reply.status, seconds);
    // The path names a board or a slot at most; tokens travel in a header and secrets in bodies.
    logInfo(request.method + " " + request.path + " " + std::to_string(reply.status) + " " +
            std::to_string(static_cast<long long>(seconds * 1e6)) + "us from " + clientAddress(request));
    co_return answer;
}

std::vector<RateLimits::Spend> Api::spendsOf(const Route& route, const Call& call) {
    const std::string address = clientAddress(call.request);
    std::vector<RateLimits::Spend> spends = {{byAddress_, address}};
    if (route.access == Access::SignIn) spends.push_back({signIns_, address});
    if (!call.token.empty()) spends.push_back({byToken_, sha256(call.token)});
    return spends;
}

Api::Reply Api::refused(const RateLimits::Refusal& refusal, Headers& headers) {
    services_.metrics.countRateLimited();
    headers.clear();
    headers.emplace_back("Retry-After", std::to_string(refusal.retryAfterSeconds));
    return {429, {{"error", "too many requests: slow down"}}};
}

Api::Reply Api::failure(std::exception_ptr error, const Route& route, const HttpRequest& request, Headers& headers) {
    auto answer = [](int status, const std::string& message, nlohmann::json extra = nlohmann::json::object()) {
        extra["error"] = message;
        return Reply{status, std::move(extra)};
    };
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        return answer(e.status, e.what(), e.extra);
    } catch (const PasswordsBusy& e) {
        services_.metrics.countPasswordsBusy();
        headers.emplace_back("Retry-After", std::to_string(e.retryAfterSeconds));
        return answer(503, "too many sign-ins at once: try again shortly");
    } catch (const DatabaseUnavailable& e) {
        logWarning(std::string("answering 503: ") + e.what());
        headers.emplace_back("Retry-After", "1");
        return answer(503, "the service is unavailable: try again shortly");
    } catch (const PgStatementError& e) {
        if (e.badText()) return answer(400, "the request holds text the database refuses (not UTF-8?)");
        if (e.lockTimedOut()) {
            headers.emplace_back("Retry-After", "1");
            return answer(503, "the record is busy: try again shortly");
        }
        logError(request.method + " " + route.label + " failed: " + e.what());
        return answer(500, "internal error");
    } catch (const std::exception& e) {
        logError(request.method + " " + route.label + " failed: " + e.what());
        return answer(500, "internal error");
    }
}

// Every request's way: the rate limits (at once when they need no word from Redis), the session
// look-up, the body, then the route's handler.
awaitable<Api::Reply> Api::dispatch(const Route& route, std::string capture, const HttpRequest& request,
                                    Headers& headers, LoopEngines& engines) {
    Call call{request, std::move(capture), std::nullopt, bearerToken(request), nlohmann::json::object()};
    const std::vector<RateLimits::Spend> spends = spendsOf(route, call);
    auto verdict = limits_.decideAtOnce(spends);
    if (!verdict) verdict = co_await limits_.spend(engines.redis, spends);
    if (*verdict) co_return refused(**verdict, headers);
    std::exception_ptr error;
    try {
        if (route.access == Access::Session) {
            if (call.token.empty()) throw ApiError(401, "sign in first: no session token");
            call.accountId = co_await services_.accounts.accountOfToken(engines.postgres, call.token);
            if (!call.accountId) throw ApiError(401, "the session has expired or is unknown: sign in again");
        }
        if (route.maxBody > 0 && !request.body.empty()) call.body = parseBody(request.body);
        Reply reply = co_await route.handler(call, engines);
        co_return reply;
    } catch (...) {
        error = std::current_exception();
    }
    co_return failure(error, route, request, headers);
}

// The peer's address; behind a trusted proxy, the nearest address in X-Forwarded-For that is not
// itself a trusted proxy (the ones further left are whatever the client chose to send).
std::string Api::clientAddress(const HttpRequest& request) const {
    const auto& trusted = config_.trustedProxies;
    auto isTrusted = [&](const std::string& address) {
        return std::find(trusted.begin(), trusted.end(), address) != trusted.end();
    };
    const auto forwarded = request.header("X-Forwarded-For");
    if (!isTrusted(request.remoteAddress) || !forwarded) return request.remoteAddress;
    const std::string& header = *forwarded;
    std::size_t end = header.size();
    while (end > 0) {
        const std::size_t comma = header.rfind(',', end - 1);
        const std::size_t begin = comma == std::string::npos ? 0 : comma + 1;
        std::string hop = header.substr(begin, end - begin);
        hop.erase(0, hop.find_first_not_of(" \t"));
        hop.erase(hop.find_last_not_of(" \t") + 1);
        if (!validIpAddress(hop)) return request.remoteAddress;  // a header the proxies did not write
        if (!isTrusted(hop)) return hop;
        if (comma == std::string::npos) break;
        end = comma;
    }
    return request.remoteAddress;
}

awaitable<Api::Reply> Api::signInDevice(Call& call, LoopEngines& engines) {
    std::string deviceId = textField(call.body, "device_id", 1, 128);
    std::string secret = textField(call.body, "device_secret", Accounts::kMinSecretLength, Accounts::kMaxSecretLength);
    const auto given = optionalTextField(call.body, "display_name", 64);
    if (!Accounts::validDeviceId(deviceId)) throw BadRequest("a device id is 16 to 128 of A-Z a-z 0-9 _ -");
    if (given && !Accounts::validDisplayName(*given))
        throw BadRequest("a display name is 1 to 64 bytes without control characters");
    // A name of spaces only leaves the account its default name.
    std::optional<std::string> displayName = given ? Accounts::normalDisplayName(*given) : std::nullopt;
    const Session session = co_await services_.accounts.signInDevice(engines, std::move(deviceId), std::move(secret),
                                                                     std::move(displayName));
    co_return Reply{200, sessionJson(session)};
}

awaitable<Api::Reply> Api::signInPassword(Call& call, LoopEngines& engines) {
    std::string name = textField(call.body, "name", 1, 64);
    std::string password = textField(call.body, "password", 1, Accounts::kMaxPasswordLength);
    const Session session = co_await services_.accounts.signInPassword(engines, std::move(name), std::move(password));
    co_return Reply{200, sessionJson(session)};
}

awaitable<Api::Reply> Api::account(Call& call, LoopEngines& engines) {
    const AccountInfo info = co_await services_.accounts.info(engines, *call.accountId);
    co_return Reply{200,
                    {{"account_id", info.accountId},
                     {"display_name", info.displayName},
                     {"name", info.loginName ? nlohmann::json(*info.loginName) : nlohmann::json(nullptr)}}};
}

awaitable<Api::Reply> Api::setCredentials(Call& call, LoopEngines& engines) {
    std::string name = textField(call.body, "name", 1, 64);
    std::string password = textField(call.body, "password", 0, Accounts::kMaxPasswordLength);
    const std::string kept =
        co_await services_.accounts.setCredentials(engines, *call.accountId, std::move(name), std::move(password));
    co_return Reply{200, {{"name", kept}}};
}

awaitable<Api::Reply> Api::setDisplayName(Call& call, LoopEngines& engines) {
    std::string name = textField(call.body, "display_name", 0, 256);
    const std::string kept = co_await services_.accounts.setDisplayName(engines, *call.accountId, std::move(name));
    co_return Reply{200, {{"display_name", kept}}};
}

awaitable<Api::Reply> Api::signOut(Call& call, LoopEngines& engines) {
    co_await services_.accounts.signOut(engines, call.token);
    co_return Reply{200, {{"signed_out", true}}};
}

awaitable<Api::Reply> Api::deleteAccount(Call& call, LoopEngines& engines) {
    const std::int64_t accountId = *call.accountId;
    co_await services_.accounts.remove(engines, accountId);
    try {
        co_await services_.cache.remove(engines.redis, accountId);
    } catch (const RedisUnavailable& e) {
        // The sets are marked stale and rebuilt from PostgreSQL, which no longer holds the account.
        logWarning(std::string("account deleted while Redis failed: ") + e.what());
    }
    co_return Reply{200, {{"deleted", true}}};
}

awaitable<Api::Reply> Api::listSlots(Call& call, LoopEngines& engines) {
    nlohmann::json slots = nlohmann::json::array();
    for (const SlotRecord& slot : co_await SlotStore::list(engines.postgres, *call.accountId))
        slots.push_back(slotJson(slot, false));
    co_return Reply{200, {{"slots", slots}, {"max_slots", SlotStore::kMaxSlots}}};
}

awaitable<Api::Reply> Api::listPreviousSlots(Call& call, LoopEngines& engines) {
    nlohmann::json slots = nlohmann::json::array();
    for (const SlotRecord& slot : co_await SlotStore::previous(engines.postgres, *call.accountId))
        slots.push_back(slotJson(slot, true));
    co_return Reply{200, {{"slots", slots}}};
}

awaitable<Api::Reply> Api::readSlot(Call& call, LoopEngines& engines) {
    const std::string name = call.capture;
    const auto slot = co_await SlotStore::read(engines.postgres, *call.accountId, name);
    if (!slot) co_return Reply{404, {{"error", "no such slot"}, {"name", name}, {"version", 0}}};
    co_return Reply{200, slotJson(*slot, true)};
}

namespace {

nlohmann::json conflictJson(const SlotCommit& commit) {
    nlohmann::json copies = nlohmann::json::array();
    for (const SlotRecord& slot : commit.conflicts) copies.push_back(slotJson(slot, slot.version != 0));
    return {{"error", "a slot was written by another installation: the server's copy is attached"},
            {"conflicts", copies}};
}

}  // namespace

awaitable<Api::Reply> Api::writeSlot(Call& call, LoopEngines& engines) {
    std::vector<SlotWrite> writes;  // named, not a temporary (AsioSupport.h)
    writes.push_back(slotWriteOf(call.body, call.capture));
    const SlotCommit commit = co_await SlotStore::commit(engines, *call.accountId, std::move(writes));
    if (!commit.committed) co_return Reply{409, conflictJson(commit)};
    co_return Reply{200, slotJson(commit.written.front(), false)};
}

awaitable<Api::Reply> Api::writeSlotSet(Call& call, LoopEngines& engines) {
    const auto list = call.body.find("slots");
    if (list == call.body.end() || !list->is_array() || list->empty() ||
        list->size() > static_cast<std::size_t>(SlotStore::kMaxSlots))
        throw BadRequest("'slots' must be a list of 1 to " + std::to_string(SlotStore::kMaxSlots) + " slots");
    std::vector<SlotWrite> writes;
    std::set<std::string> names;
    for (const nlohmann::json& item : *list) {
        if (!item.is_object()) throw BadRequest("each slot must be an object");
        writes.push_back(slotWriteOf(item, textField(item, "name", 1, 100)));
        if (!names.insert(writes.back().name).second) throw BadRequest("slot '" + writes.back().name + "' is written twice");
    }
    const auto replace = call.body.find("replace");
    if (replace != call.body.end() && !replace->is_boolean()) throw BadRequest("'replace' must be true or false");
    const bool replacing = replace != call.body.end() && replace->get<bool>();
    const SlotCommit commit = co_await SlotStore::commit(engines, *call.accountId, std::move(writes), replacing);
    if (!commit.committed) co_return Reply{409, conflictJson(commit)};
    nlohmann::json written = nlohmann::json::array();
    for (const SlotRecord& slot : commit.written) written.push_back(slotJson(slot, false));
    co_return Reply{200, {{"slots", written}}};
}

awaitable<Api::Reply> Api::postScore(Call& call, LoopEngines& engines) {
    const std::int64_t score = integerField(call.body, "score", 0, std::numeric_limits<std::int64_t>::max());
    const PostedScore posted = co_await services_.boards.post(engines, call.capture, *call.accountId, score);
    co_return Reply{200, {{"improved", posted.improved}, {"best", posted.best}, {"rank", posted.rank}}};
}

awaitable<Api::Reply> Api::topScores(Call& call, LoopEngines& engines) {
    const int limit = queryNumber(call.request, "limit", 10, 1, Leaderboards::kMaxPage);
    const BoardPage page = co_await services_.boards.top(engines, call.capture, limit);
    co_return Reply{200, pageJson(page)};
}

awaitable<Api::Reply> Api::aroundMe(Call& call, LoopEngines& engines) {
    const int radius = queryNumber(call.request, "radius", 5, 0, Leaderboards::kMaxRadius);
    const auto page = co_await services_.boards.around(engines, call.capture, *call.accountId, radius);
    if (!page) co_return Reply{404, {{"error", "no score on this board yet"}}};
    co_return Reply{200, pageJson(*page)};
}

awaitable<Api::Reply> Api::myRank(Call& call, LoopEngines& engines) {
    const auto rank = co_await services_.boards.rankOf(engines, call.capture, *call.accountId);
    if (!rank) co_return Reply{404, {{"error", "no score on this board yet"}}};
    co_return Reply{200, {{"score", rank->score}, {"rank", rank->rank}, {"player_count", rank->playerCount}}};
}

awaitable<Api::Reply> Api::realtimeValue(Call& call, LoopEngines&) {
    const auto it = services_.realtimeDocument.find(call.capture);
    // As a realtime database answers: the value, or null for a key it does not hold.
    co_return Reply{200, it == services_.realtimeDocument.end() ? nlohmann::json(nullptr) : *it};
}

awaitable<Api::Reply> Api::health(Call&, LoopEngines& engines) {
    const bool postgres = co_await engines.postgres.answers();
    const bool redis = co_await services_.cache.healthy(engines.redis);
    co_return Reply{postgres ? 200 : 503, {{"postgres", postgres ? "ok" : "down"}, {"redis", redis ? "ok" : "down"}}};
}

}  // namespace server
