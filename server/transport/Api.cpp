/*
 * Turns HTTP requests into JSON answers through a table of routes, each pairing a path with a body
 * cap, an access level and a coroutine handler. The front asks refuseBeforeBody about the head of
 * a request; handle then runs dispatch, which spends the rate limits, looks up the session, parses
 * the body and calls the handler. Exceptions from the steps after the limits are sorted into
 * statuses by failure, so handlers mostly write out their successful path. attach must run before
 * handle, since it creates the database and Redis engines that handle picks by loop index. The
 * limits, the metrics and the record of a PostgreSQL outage are shared by the loops.
 */
#include "server/transport/Api.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "protocol/Keys.h"
#include "protocol/Statuses.h"
#include "server/domain/AccountExport.h"
#include "server/domain/Accounts.h"
#include "server/domain/DailyBoards.h"
#include "server/support/ApiError.h"
#include "server/support/Crypto.h"
#include "server/support/JsonBody.h"
#include "server/domain/Leaderboards.h"
#include "server/support/Log.h"
#include "server/support/Metrics.h"
#include "server/support/PasswordPool.h"
#include "server/storage/RankCache.h"
#include "server/domain/SlotStore.h"
#include "server/domain/StageResults.h"
#include "server/domain/EndlessRuns.h"
#include "rules/EndlessRun.h"
#include "server/transport/ApiMessages.h"
#include "server/transport/DailyMessages.h"

namespace server {

using namespace protocol;  // the statuses and keys, by their short names

// signIns_ serves password sign-ins, owner routes and device sign-ins at one rate; spendsOf keeps
// them apart by key. The services are moved into services_, so code added to the body must read
// the member and not the parameter.
Api::Api(const ServerConfig& config, ApiServices services)
    : config_(config),
      services_(std::move(services)),
      byAddress_{"address", config.addressRatePerSecond, config.addressBurst},
      byToken_{"token", config.tokenRatePerSecond, config.tokenBurst},
      // The sign-in buckets are never spent ahead of Redis.
      signIns_{"signin", config.signInRatePerSecond, config.signInBurst, true},
      deviceSignInsByAddress_{"signin-address", config.deviceSignInAddressRatePerSecond,
                              config.deviceSignInAddressBurst, true},
      limits_(config.redisKeyPrefix, config.sharedRateLimits) {
    addRoutes();
}

Api::~Api() = default;

// The engines of each loop receive this one list of queries, so a new domain class with queries of
// its own has to be added here.
void Api::attach(HttpFront& front) {
    std::vector<const PgQuery*> queries = Accounts::queries();
    for (const PgQuery* query : Leaderboards::queries()) queries.push_back(query);
    for (const PgQuery* query : SlotStore::queries()) queries.push_back(query);
    for (const PgQuery* query : StageResults::queries()) queries.push_back(query);
    for (const PgQuery* query : DailyBoards::queries()) queries.push_back(query);
    for (const PgQuery* query : AccountExport::queries()) queries.push_back(query);
    for (const PgQuery* query : EndlessRuns::queries()) queries.push_back(query);
    // postgres.pool_size: the connections lent for transactions, shared out among the loops.
    const std::size_t lent = std::max<std::size_t>(
        1, static_cast<std::size_t>(config_.postgresPoolSize) / std::max<std::size_t>(1, front.loopCount()));
    const RedisEndpoint redis{config_.redisSocket,   config_.redisHost,
                              config_.redisPort,     config_.redisUser,
                              config_.redisPassword, std::chrono::milliseconds(config_.redisTimeoutMs)};
    // engines_[i] must belong to loop i: both handle and onDrained index engines_ by the loop
    // number they are given.
    for (std::size_t i = 0; i < front.loopCount(); ++i)
        engines_.push_back(std::make_unique<LoopEngines>(front.loop(i), services_.blocking, config_.postgresConnection,
                                                         queries, lent, redis));
    // Batches run on loop 0 over its Redis connection, so this has to follow the creation of the
    // engines and needs at least one loop.
    limits_.batchOn(front.loop(0), engines_[0]->redis);
    // Batches stop before the engines of loop 0 close, because they use its Redis connection. The
    // callback holds this, so the Api must outlive the front's last drained loop.
    front.onDrained = [this](std::size_t loop) {
        if (loop == 0) limits_.stopBatches();
        engines_[loop]->close();
    };
}

// The label is worked out once here and reused for metrics and error logs. find hands out pointers
// into routes_ which handle keeps across a co_await, so the table must not grow once requests are
// being served.
void Api::add(const protocol::Route& path, std::size_t maxBody, Access access, Handler handler) {
    routes_.push_back({path, path.label(), maxBody, access, std::move(handler)});
}

// find takes the first match, so order matters wherever two paths could match the same request. A
// cap of 0 means the route takes no body: a declared length above zero is refused, and dispatch
// parses nothing.
void Api::addRoutes() {
    using namespace protocol;
    // Wraps a member coroutine as a Handler. The inner lambda is not a coroutine itself; it
    // returns the member's awaitable, which refers to the call and engines that dispatch keeps
    // alive while it waits.
    auto onLoop = [this](awaitable<Reply> (Api::*member)(Call&, LoopEngines&)) -> Handler {
        return [this, member](Call& call, LoopEngines& engines) { return (this->*member)(call, engines); };
    };
    add(kSignInDevice, kSmallBody, Access::DeviceSignIn, onLoop(&Api::signInDevice));
    add(kSignInPassword, kSmallBody, Access::PasswordSignIn, onLoop(&Api::signInPassword));
    add(kSignOut, kSmallBody, Access::Session, onLoop(&Api::signOut));
    add(kAccount, 0, Access::Session, onLoop(&Api::account));
    // Owner asks for a session just as Session does, and also spends from the sign-in bucket,
    // because these routes accept the current password and could otherwise be used to try
    // passwords at the ordinary rate.
    add(kSetCredentials, kSmallBody, Access::Owner, onLoop(&Api::setCredentials));
    add(kSetDisplayName, kSmallBody, Access::Session, onLoop(&Api::setDisplayName));
    add(kDeleteAccount, kSmallBody, Access::Owner, onLoop(&Api::deleteAccount));
    add(kListSessions, 0, Access::Session, onLoop(&Api::listSessions));
    add(kExportAccount, 0, Access::Session, onLoop(&Api::exportAccount));
    add(kEndAllSessions, 0, Access::Session, onLoop(&Api::signOutEverywhere));
    add(kEndSession, 0, Access::Session, onLoop(&Api::endSession));
    add(kListSlots, 0, Access::Session, onLoop(&Api::listSlots));
    add(kWriteSlotSet, kSlotSetBody, Access::Session, onLoop(&Api::writeSlotSet));
    add(kReadSlot, 0, Access::Session, onLoop(&Api::readSlot));
    add(kPreviousSlots, 0, Access::Session, onLoop(&Api::listPreviousSlots));
    add(kWriteSlot, kSlotBody, Access::Session, onLoop(&Api::writeSlot));
    add(kPostScore, kSmallBody, Access::Session, onLoop(&Api::postScore));
    add(kPostStageResult, kSmallBody, Access::Session, onLoop(&Api::postStageResult));
    add(kListStageResults, 0, Access::Session, onLoop(&Api::listStageResults));
    add(kPostDailyResult, kSmallBody, Access::Session, onLoop(&Api::postDailyResult));
    add(kDailyDay, 0, Access::Session, onLoop(&Api::dailyDay));
    add(kStartEndlessRun, 0, Access::Session, onLoop(&Api::startEndlessRun));
    // The run's text may fill its own limit, and the small allowance on top leaves room for the
    // rest of the JSON.
    add(kPostEndlessRun, rules::kMaxEndlessText + kSmallBody, Access::Session, onLoop(&Api::postEndlessRun));
    // Public skips the session look-up, not the limits: the address bucket is still spent, and so
    // is the token's when a token is sent.
    add(kTopScores, 0, Access::Public, onLoop(&Api::topScores));
    add(kAroundMe, 0, Access::Session, onLoop(&Api::aroundMe));
    add(kMyRank, 0, Access::Session, onLoop(&Api::myRank));
    add(kRealtimeValue, 0, Access::Public, onLoop(&Api::realtimeValue));
    add(kHealth, 0, Access::Public, onLoop(&Api::health));
}

// Method and path must both match, so a known path under another method is answered 404, like an
// unknown one. The capture receives the variable part of the path, which handlers read as a board,
// slot, day, session or run token.
const Api::Route* Api::find(const HttpRequest& request, std::string& capture) const {
    for (const Route& route : routes_)
        if (route.path.method == request.method && route.path.match(request.path, capture)) return &route;
    return nullptr;
}

// Refuses, before its body is read, a request to no route, one whose declared body is above its
// route's cap, or whose body has no declared length.
std::optional<HttpAnswer> Api::refuseBeforeBody(const HttpRequest& head) {
    // Recorded under one fixed label, since there may be no route to name. The connection is
    // closed because the body is left unread, and its bytes would otherwise be taken for the next
    // request.
    auto refuse = [&](int status, const std::string& message) {
        services_.metrics.recordRequest("(refused before the body)", status, 0);
        HttpAnswer answer;
        answer.status = status;
        answer.body = errorJson(message).dump();
        answer.close = true;
        return answer;
    };
    std::string capture;
    const Route* matched = find(head, capture);
    if (!matched) return refuse(kNotFound, "no such route");
    // Only Content-Length frames a body here. A Transfer-Encoding of any kind (even "identity"
    // beside a Content-Length) is refused: a proxy in front may frame the same bytes otherwise.
    if (const auto coding = head.header("Transfer-Encoding")) {
        if (coding->find("chunked") != std::string::npos)
            return refuse(kLengthRequired, "a body must be sent with a Content-Length");
        return refuse(kBadRequest, "a Transfer-Encoding is not accepted: send the body with a Content-Length");
    }
    const auto length = head.header("Content-Length");
    // With neither header an HTTP/1.1 request has no body, so there is nothing to cap.
    if (!length) return std::nullopt;
    // Twelve digits at most fit easily in the number std::stoull returns, so it cannot throw.
    // Allowing digits alone also stops "-1", which std::stoull would accept and wrap to a huge
    // value.
    if (length->empty() || length->size() > 12 || length->find_first_not_of("0123456789") != std::string::npos)
        return refuse(kBadRequest, "bad Content-Length");
    // A body of exactly the cap is allowed. On a route with cap 0, a declared length of 0 passes
    // and a length of 1 is refused.
    if (std::stoull(*length) > matched->maxBody)
        return refuse(kTooLarge,
                      "the body is larger than the " + std::to_string(matched->maxBody) + " bytes this route takes");
    return std::nullopt;
}

awaitable<HttpAnswer> Api::handle(HttpRequest& request, std::size_t loop) {
    HttpAnswer answer;
    std::string capture;
    const Route* route = find(request, capture);
    if (!route) {  // the front refuses it before its body (refuseBeforeBody); answered alike here
        answer.status = kNotFound;
        answer.body = errorJson("no such route").dump();
        co_return answer;
    }
    const auto start = std::chrono::steady_clock::now();
    // dispatch writes into answer.headers directly, which is how Retry-After reaches the client.
    // The loop index must be that of the loop running this coroutine, as the engines were built
    // for it.
    const Reply reply = co_await dispatch(*route, std::move(capture), request, answer.headers, *engines_[loop]);
    answer.status = reply.status;
    answer.body = reply.body.dump();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Uses the route's label and not the path, so captured names and tokens do not each open a
    // series of their own.
    services_.metrics.recordRequest(route->label, reply.status, seconds);
    // The path names a board or a slot at most; tokens travel in a header and secrets in bodies.
    const auto sample = static_cast<std::uint64_t>(config_.accessLogSample);
    // Zero turns the access log off and leaves the counter still. With a sample of 100, the first
    // request is logged, then the 101st, the 201st and so on. Relaxed order is enough because the
    // counter guards no other data.
    if (sample > 0 && requestsSeen_.fetch_add(1, std::memory_order_relaxed) % sample == 0)
        logInfo(request.method + " " + request.path + " " + std::to_string(reply.status) + " " +
                std::to_string(static_cast<long long>(seconds * 1e6)) + "us from " + clientAddress(request));
    co_return answer;
}

namespace {

// The device id a device sign-in names, read before the limits (the body is parsed again, checked,
// once they allow it); "" when the body names none a device could have, so those share a bucket.
std::string deviceIdOf(const std::string& body) {
    nlohmann::json parsed;
    try {
        parsed = parseBody(body);
    } catch (const BadRequest&) {
        return "";
    }
    // On JSON that is not an object, find gives end(), so such a value takes the same way out as a
    // missing id.
    const auto found = parsed.find(kDeviceId);
    if (found == parsed.end() || !found->is_string()) return "";
    const std::string& id = found->get_ref<const std::string&>();
    return Accounts::validDeviceId(id) ? id : "";
}

}  // namespace

// Lists the buckets a request draws on. A password sign-in from address A spends A's general
// bucket and its sign-in bucket; a device sign-in spends A's general bucket, one for A with the
// device id, and A's larger device bucket. The space before the device id keeps even an empty id
// apart from the password key.
std::vector<RateLimits::Spend> Api::spendsOf(const Route& route, const Call& call) {
    const std::string address = RateLimits::addressKey(clientAddress(call.request));
    std::vector<RateLimits::Spend> spends = {{byAddress_, address}};
    if (route.access == Access::PasswordSignIn || route.access == Access::Owner) spends.push_back({signIns_, address});
    if (route.access == Access::DeviceSignIn) {
        // Each installation behind an address has a bucket of its own, spent first so that one
        // that tries too often leaves the others theirs; the address's larger one bounds them all.
        spends.push_back({signIns_, address + " " + deviceIdOf(call.request.body)});
        spends.push_back({deviceSignInsByAddress_, address});
    }
    // Keyed by hash, so the limiter is not handed the token itself. The token has not been checked
    // yet, so an unknown one gets a bucket too, while the address bucket still bounds the sender.
    if (!call.token.empty()) spends.push_back({byToken_, sha256(call.token)});
    return spends;
}

// Headers set earlier are dropped, so the 429 carries Retry-After alone from this list.
Api::Reply Api::refused(const RateLimits::Refusal& refusal, Headers& headers) {
    services_.metrics.countRateLimited();
    headers.clear();
    headers.emplace_back(kRetryAfter, std::to_string(refusal.retryAfterSeconds));
    return {kTooManyRequests, errorJson("too many requests: slow down")};
}

// Rethrows the stored exception so that its type picks the answer. The first matching handler
// wins, so std::exception has to stay last, or it would also take the more specific types derived
// from it.
Api::Reply Api::failure(std::exception_ptr error, const Route& route, const HttpRequest& request, Headers& headers) {
    auto answer = [](int status, const std::string& message, nlohmann::json extra = nlohmann::json::object()) {
        return Reply{status, errorJson(message, std::move(extra))};
    };
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        // Zero means the error has no waiting time to suggest, and then no header is sent.
        if (e.retryAfterSeconds > 0) headers.emplace_back(kRetryAfter, std::to_string(e.retryAfterSeconds));
        return answer(e.status, e.what(), e.extra);
    } catch (const PasswordsBusy& e) {
        services_.metrics.countPasswordsBusy();
        headers.emplace_back(kRetryAfter, std::to_string(e.retryAfterSeconds));
        return answer(kUnavailable, "too many sign-ins at once: try again shortly");
    } catch (const DatabaseUnavailable& e) {
        // Pairs with the served() calls in dispatch, which report that PostgreSQL is answering.
        // The database's own message goes to the outage record, and the client gets a general one.
        postgresOutage_.failed(e.what());
        headers.emplace_back(kRetryAfter, "1");
        return answer(kUnavailable, "the service is unavailable: try again shortly");
    } catch (const PgStatementError& e) {
        // The client's text caused this failure, so it is answered 400 and not logged as a server
        // error.
        if (e.badText()) return answer(kBadRequest, "the request holds text the database refuses (not UTF-8?)");
        // A lock that was not obtained in time is a passing state: the client is told to retry
        // after one second, and no error is logged.
        if (e.lockTimedOut()) {
            headers.emplace_back(kRetryAfter, "1");
            return answer(kUnavailable, "the record is busy: try again shortly");
        }
        // The detail goes to the log under the route's label, and the client sees just "internal
        // error". The label is used instead of the path, which could hold a captured run token.
        logError(request.method + " " + route.label + " failed: " + e.what());
        return answer(kInternalError, "internal error");
    } catch (const std::exception& e) {
        logError(request.method + " " + route.label + " failed: " + e.what());
        return answer(kInternalError, "internal error");
    }
}

// Every request's way: the rate limits (at once when they need no word from Redis), the session
// look-up, the body, then the route's handler.
awaitable<Api::Reply> Api::dispatch(const Route& route, std::string capture, const HttpRequest& request,
                                    Headers& headers, LoopEngines& engines) {
    // The body starts as an empty object, so a handler reading fields finds an object even when
    // nothing was sent. The call lives in this coroutine's frame, which is why handlers can hold
    // it by reference while they wait.
    Call call{request, std::move(capture), std::nullopt, bearerToken(request), nlohmann::json::object()};
    const std::vector<RateLimits::Spend> spends = spendsOf(route, call);
    // The result has two layers: an empty outer optional means undecided, so Redis must be asked;
    // an empty inner one means allowed; a filled inner one holds the refusal.
    auto verdict = limits_.decideAtOnce(spends);
    if (!verdict) verdict = co_await limits_.spend(engines.redis, spends);
    // Comes before the session look-up, so a request over its limit costs no database query.
    if (*verdict) co_return refused(**verdict, headers);
    std::exception_ptr error;
    try {
        if (route.access == Access::Session || route.access == Access::Owner) {
            if (call.token.empty()) throw ApiError(kUnauthorized, "sign in first: no session token");
            call.session = co_await Accounts::sessionOfToken(engines.postgres, call.token);
            // Called before the session is checked, because even an unknown token shows that the
            // database answered.
            postgresOutage_.served();
            if (!call.session) throw ApiError(kUnauthorized, "the session has expired or is unknown: sign in again");
        }
        // Parsed after the session check, so that a caller without a session on a protected route
        // does not cost a parse. An empty body leaves the empty object in place.
        if (route.maxBody > 0 && !request.body.empty()) call.body = parseBody(request.body);
        Reply reply = co_await route.handler(call, engines);
        if (route.access != Access::Public) postgresOutage_.served();  // the public routes may need none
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
    // The header counts only when the direct peer is a trusted proxy; anyone else could write any
    // address into it.
    if (!isTrusted(request.remoteAddress) || !forwarded) return request.remoteAddress;
    const std::string& header = *forwarded;
    std::size_t end = header.size();
    // Walks the list from right to left. With p1 and p2 trusted, a request from p1 carrying "x, y,
    // p2" skips p2 and returns y; x is not looked at, since the client may have made it up.
    while (end > 0) {
        // end is the position of the comma found last time, so searching from end - 1 finds the
        // next one to its left. In "x,y" the first pass takes y from position 2, and the second
        // finds no comma and takes x.
        const std::size_t comma = header.rfind(',', end - 1);
        const std::size_t begin = comma == std::string::npos ? 0 : comma + 1;
        std::string hop = header.substr(begin, end - begin);
        // A hop made of blanks alone is emptied here, since npos erases to the end; the next line
        // then erases from position 0 of an empty string, which is allowed.
        hop.erase(0, hop.find_first_not_of(" \t"));
        hop.erase(hop.find_last_not_of(" \t") + 1);
        if (!validIpAddress(hop)) return request.remoteAddress;  // a header the proxies did not write
        if (!isTrusted(hop)) return hop;
        if (comma == std::string::npos) break;
        end = comma;
    }
    // Reached when each hop in the list is itself a trusted proxy, leaving the peer as the best
    // known address.
    return request.remoteAddress;
}

// No session exists at this point, since dispatch looks one up for Session and Owner routes alone;
// call.session must not be read here or in signInPassword.
awaitable<Api::Reply> Api::signInDevice(Call& call, LoopEngines& engines) {
    DeviceSignIn given = deviceSignInOf(call.body);
    const Session session = co_await services_.accounts.signInDevice(
        engines, std::move(given.deviceId), std::move(given.secret), std::move(given.displayName));
    co_return Reply{kOk, sessionJson(session)};
}

awaitable<Api::Reply> Api::signInPassword(Call& call, LoopEngines& engines) {
    PasswordSignIn given = passwordSignInOf(call.body);
    const Session session = co_await services_.accounts.signInPassword(
        engines, std::move(given.name), std::move(given.password), std::move(given.installation));
    co_return Reply{kOk, sessionJson(session)};
}

// call.session is dereferenced without a check here and in the other session handlers. That holds
// because dispatch throws for Session and Owner routes before the handler runs when there is no
// session; making such a route Public would break it.
awaitable<Api::Reply> Api::account(Call& call, LoopEngines& engines) {
    const AccountInfo info = co_await services_.accounts.info(engines, call.session->accountId);
    co_return Reply{kOk, accountJson(info)};
}

// The service gets the whole session and not just the account id, along with the current password.
// The answer carries the name the service returned, not the one that was posted.
awaitable<Api::Reply> Api::setCredentials(Call& call, LoopEngines& engines) {
    CredentialsChange given = credentialsOf(call.body);
    const std::string kept = co_await services_.accounts.setCredentials(
        engines, *call.session, std::move(given.name), std::move(given.password), std::move(given.currentPassword));
    co_return Reply{kOk, {{kName, kept}}};
}

awaitable<Api::Reply> Api::setDisplayName(Call& call, LoopEngines& engines) {
    std::string name = displayNameOf(call.body);
    const std::string kept =
        co_await services_.accounts.setDisplayName(engines, call.session->accountId, std::move(name));
    co_return Reply{kOk, {{kDisplayName, kept}}};
}

awaitable<Api::Reply> Api::signOut(Call& call, LoopEngines& engines) {
    co_await services_.accounts.signOut(engines, call.token);
    co_return Reply{kOk, {{kSignedOut, true}}};
}

awaitable<Api::Reply> Api::listSessions(Call& call, LoopEngines& engines) {
    const std::vector<SessionListing> sessions = co_await services_.accounts.sessions(engines, call.session->accountId);
    co_return Reply{kOk, sessionListJson(sessions, call.session->sessionId)};
}

// The id from the path goes to the service together with the caller's account id, and a false
// result becomes 404.
awaitable<Api::Reply> Api::endSession(Call& call, LoopEngines& engines) {
    const std::int64_t id = sessionIdOf(call.capture);
    const bool ended = co_await services_.accounts.endSession(engines, call.session->accountId, id);
    if (!ended) co_return Reply{kNotFound, errorJson("the account has no such session")};
    co_return Reply{kOk, {{kEnded, true}}};
}

awaitable<Api::Reply> Api::exportAccount(Call& call, LoopEngines& engines) {
    // Left non-const so that the document, which may be large, is moved into the reply and not
    // copied.
    nlohmann::json document = co_await AccountExport::of(engines.postgres, call.session->accountId);
    co_return Reply{kOk, std::move(document)};
}

awaitable<Api::Reply> Api::signOutEverywhere(Call& call, LoopEngines& engines) {
    const std::int64_t ended = co_await services_.accounts.endAllSessions(engines, call.session->accountId);
    co_return Reply{kOk, {{kSignedOut, true}, {kSessionsEnded, ended}}};
}

awaitable<Api::Reply> Api::deleteAccount(Call& call, LoopEngines& engines) {
    const std::int64_t accountId = call.session->accountId;
    std::optional<std::string> current = currentPasswordOf(call.body);
    // PostgreSQL comes first: if this throws, the ranks in Redis are untouched and the request
    // fails. Once it succeeds the account is gone, so a Redis failure below is logged and the
    // answer is still 200.
    co_await services_.accounts.remove(engines, *call.session, std::move(current));
    try {
        co_await services_.cache.remove(engines.redis, accountId);
    } catch (const RedisUnavailable& e) {
        // The sets are marked stale and rebuilt from PostgreSQL, which no longer holds the account.
        logWarning(std::string("account deleted while Redis failed: ") + e.what());
    }
    co_return Reply{kOk, {{kDeleted, true}}};
}

// Each co_await's result is named, not a temporary (AsioSupport.h).
awaitable<Api::Reply> Api::listSlots(Call& call, LoopEngines& engines) {
    const std::vector<SlotRecord> slots = co_await SlotStore::list(engines.postgres, call.session->accountId);
    nlohmann::json list = slotListJson(slots, false);
    list[kMaxSlotsKey] = SlotStore::kMaxSlots;
    co_return Reply{kOk, std::move(list)};
}

awaitable<Api::Reply> Api::listPreviousSlots(Call& call, LoopEngines& engines) {
    const std::vector<SlotRecord> slots = co_await SlotStore::previous(engines.postgres, call.session->accountId);
    co_return Reply{kOk, slotListJson(slots, true)};
}

awaitable<Api::Reply> Api::readSlot(Call& call, LoopEngines& engines) {
    // Copied into this coroutine because it is needed again after the wait, for the 404 answer.
    const std::string name = call.capture;
    const auto slot = co_await SlotStore::read(engines.postgres, call.session->accountId, name);
    // Unlike the plain errors of the other 404 answers, this one names the slot and gives version
    // 0.
    if (!slot) co_return Reply{kNotFound, {{kError, "no such slot"}, {kName, name}, {kVersion, 0}}};
    co_return Reply{kOk, slotJson(*slot, true)};
}

awaitable<Api::Reply> Api::writeSlot(Call& call, LoopEngines& engines) {
    // A single slot is committed as a set of one, so it follows the same path as writeSlotSet.
    // Reading written.front() below relies on a committed set holding a record for its one write.
    std::vector<SlotWrite> writes;  // named, not a temporary (AsioSupport.h)
    writes.push_back(slotWriteOf(call.body, call.capture));
    const SlotCommit commit = co_await SlotStore::commit(engines, call.session->accountId, std::move(writes));
    if (!commit.committed) co_return Reply{kConflict, conflictJson(commit)};
    co_return Reply{kOk, slotJson(commit.written.front(), false)};
}

awaitable<Api::Reply> Api::writeSlotSet(Call& call, LoopEngines& engines) {
    SlotSetWrite set = slotSetOf(call.body);
    // Moving set.writes leaves set.replacing intact, so both can be passed in one call. The set
    // has a single outcome: one conflict answer, or one list of what was written.
    const SlotCommit commit =
        co_await SlotStore::commit(engines, call.session->accountId, std::move(set.writes), set.replacing);
    if (!commit.committed) co_return Reply{kConflict, conflictJson(commit)};
    co_return Reply{kOk, slotListJson(commit.written, false)};
}

// Answers other than 200 come from exceptions that failure turns into statuses, such as the 403
// for posting to a board summed from verified stars.
awaitable<Api::Reply> Api::postScore(Call& call, LoopEngines& engines) {
    const std::int64_t score = scoreOf(call.body);
    const PostedScore posted = co_await services_.boards.post(engines, call.capture, call.session->accountId, score);
    co_return Reply{kOk, postedJson(posted)};
}

// A refused line arrives as an exception and becomes 422. Both 200 and 409 carry the same JSON, so
// a client whose line was no better still learns the best result on record.
awaitable<Api::Reply> Api::postStageResult(Call& call, LoopEngines& engines) {
    const StageResultPosted posted =
        co_await services_.stageResults.post(engines, call.session->accountId, stageClaimOf(call.body));
    // A result no better than the verified best (an old line sent again) changes nothing.
    co_return Reply{posted.improved ? kOk : kConflict, stageResultPostedJson(posted)};
}

// The token returned here comes back as the captured part of the path when the run is posted to
// postEndlessRun.
awaitable<Api::Reply> Api::startEndlessRun(Call& call, LoopEngines& engines) {
    const IssuedRun run = co_await services_.endlessRuns.issue(engines, call.session->accountId);
    co_return Reply{kOk, {{kToken, run.token}, {kSeed, run.seed}, {kExpiresAtMs, run.expiresAtMs}}};
}

awaitable<Api::Reply> Api::postEndlessRun(Call& call, LoopEngines& engines) {
    EndlessClaim claim;
    claim.token = call.capture;
    // Any text up to the route's body is read; a run above its bound is refused by the replay, unplayed.
    claim.moves = textField(call.body, kMoves, 0, rules::kMaxEndlessText + 4);
    // A negative score is outside the accepted range; the upper bound is simply the largest value
    // the field can hold.
    claim.score = integerField(call.body, kScore, 0, std::numeric_limits<std::int64_t>::max());
    const EndlessRunPosted posted =
        co_await services_.endlessRuns.post(engines, call.session->accountId, std::move(claim));
    nlohmann::json reply = postedJson(posted.board);
    // Set after the board's JSON is built, so the score of this run is what the reply shows under
    // that key.
    reply[kScore] = posted.score;
    co_return Reply{kOk, reply};
}

awaitable<Api::Reply> Api::listStageResults(Call& call, LoopEngines& engines) {
    const std::vector<StoredStageResult> results =
        co_await services_.stageResults.list(engines, call.session->accountId);
    std::vector<std::string> verifiedSets;
    // Lists the sets whose stars are verified on this server, that is, those with a star board
    // configured. With boards for both, the reply names "S" and "B"; with neither, the list is
    // empty.
    for (const char set : {'S', 'B'})
        if (services_.boards.starBoard(set) != nullptr) verifiedSets.emplace_back(1, set);
    co_return Reply{kOk, stageResultsJson(results, verifiedSets)};
}

awaitable<Api::Reply> Api::postDailyResult(Call& call, LoopEngines& engines) {
    DailyClaim claim = dailyClaimOf(call.body);
    // Taken out before the claim is moved into the service, because the reply still needs the day.
    const std::int64_t day = claim.day;
    const DailyPosted posted = co_await services_.daily.post(engines, call.session->accountId, std::move(claim));
    // A result no better than the day's best keeps the best, and still answers with the standing.
    co_return Reply{kOk, dailyPostedJson(day, posted)};
}

awaitable<Api::Reply> Api::dailyDay(Call& call, LoopEngines& engines) {
    const DailyDay day = co_await services_.daily.day(engines, call.session->accountId, dailyDayOf(call.capture));
    co_return Reply{kOk, dailyDayJson(day)};
}

awaitable<Api::Reply> Api::topScores(Call& call, LoopEngines& engines) {
    // The limit defaults when the query leaves it out and is bounded from 1 to kMaxTopLimit, so
    // one public request cannot ask for a whole board.
    const int limit = queryNumber(call.request, kLimit, kDefaultTopLimit, 1, kMaxTopLimit);
    const BoardPage page = co_await services_.boards.top(engines, call.capture, limit);
    co_return Reply{kOk, pageJson(page)};
}

awaitable<Api::Reply> Api::aroundMe(Call& call, LoopEngines& engines) {
    // Zero is a valid radius here, whereas the limit in topScores starts at 1.
    const int radius = queryNumber(call.request, kRadius, kDefaultRadius, 0, kMaxRadius);
    // An empty result means the player has no score on the board, which is answered 404; myRank
    // treats it the same way.
    const auto page = co_await services_.boards.around(engines, call.capture, call.session->accountId, radius);
    if (!page) co_return Reply{kNotFound, errorJson("no score on this board yet")};
    co_return Reply{kOk, pageJson(*page)};
}

awaitable<Api::Reply> Api::myRank(Call& call, LoopEngines& engines) {
    const auto rank = co_await services_.boards.rankOf(engines, call.capture, call.session->accountId);
    if (!rank) co_return Reply{kNotFound, errorJson("no score on this board yet")};
    co_return Reply{kOk, rankJson(*rank)};
}

// Waits for nothing, but is still a coroutine so that it fits the member signature onLoop takes.
// An unknown key gives 200 with null, not 404.
awaitable<Api::Reply> Api::realtimeValue(Call& call, LoopEngines&) {
    const auto it = services_.realtimeDocument.find(call.capture);
    // As a realtime database answers: the value, or null for a key it does not hold.
    co_return Reply{kOk, it == services_.realtimeDocument.end() ? nlohmann::json(nullptr) : *it};
}

// PostgreSQL alone decides the status: with Redis down the answer is still 200 and reports "down"
// for it, while a PostgreSQL failure gives 503.
awaitable<Api::Reply> Api::health(Call&, LoopEngines& engines) {
    const bool postgres = co_await engines.postgres.answers();
    const bool redis = co_await services_.cache.healthy(engines.redis);
    co_return Reply{postgres ? kOk : kUnavailable,
                    {{kPostgres, postgres ? "ok" : "down"}, {kRedis, redis ? "ok" : "down"}}};
}

}  // namespace server
