#pragma once
// The HTTP/JSON routes under /v1, with what every route shares: a body cap checked before the
// body is read, a JSON nesting limit, rate limits by address, by session token and for sign-in
// attempts (429, the buckets shared by every process through Redis), the client's address (from
// X-Forwarded-For only behind a trusted proxy), the session check, the mapping of failures to statuses (a PostgreSQL outage is
// 503, logged once per outage), a metrics record, and a log line that names no secret for one
// request in log.access_sample.
//
// Every request takes one way, on its connection's event loop: the limits, the session look-up and
// the route, through the loop's connections; a password hash goes to the password threads (PasswordPool).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Routes.h"
#include "server/domain/Accounts.h"
#include "server/transport/HttpFront.h"
#include "server/storage/LoopEngines.h"
#include "server/transport/RateLimits.h"
#include "server/support/OutageLog.h"
#include "server/support/ServerConfig.h"

namespace server {

class DailyBoards;
class Leaderboards;
class Metrics;
class RankCache;
class StageResults;
class EndlessRuns;

struct ApiServices {
    RankCache& cache;
    Metrics& metrics;
    Accounts& accounts;
    Leaderboards& boards;
    StageResults& stageResults;
    DailyBoards& daily;
    EndlessRuns& endlessRuns;
    asio::thread_pool& blocking;
    nlohmann::json realtimeDocument;  // an object; its keys are served by GET /v1/db/KEY.json
};

class Api : public HttpHandler {
public:
    static constexpr std::size_t kSmallBody = 4 * 1024;
    // One slot: its data as Base64 and the other fields; a slot set four of them.
    static constexpr std::size_t kSlotBody = protocol::base64Length(protocol::kMaxSlotData) + 16 * 1024;
    static constexpr std::size_t kSlotSetBody = 4 * kSlotBody;

    Api(const ServerConfig& config, ApiServices services);
    ~Api() override;

    // Gives each of the front's loops its pipelines, closed when the loop drains.
    void attach(HttpFront& front);

    std::optional<HttpAnswer> refuseBeforeBody(const HttpRequest& head) override;
    awaitable<HttpAnswer> handle(HttpRequest& request, std::size_t loop) override;
    std::size_t largestBody() const override { return kSlotSetBody; }

private:
    struct Call {
        const HttpRequest& request;
        std::string capture;                    // the variable part of the path: a board, a slot, a key
        std::optional<SessionOfToken> session;  // for the routes of a signed-in account
        std::string token;
        nlohmann::json body;
    };
    struct Reply {
        int status = 200;
        nlohmann::json body;
    };
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // Owner: a session's route that may check the account's password, so it also spends from
    // the sign-in attempts' bucket.
    enum class Access { Public, DeviceSignIn, PasswordSignIn, Session, Owner };
    using Handler = std::function<awaitable<Reply>(Call&, LoopEngines&)>;
    struct Route {
        protocol::Route path;  // the method and the path
        std::string label;     // for metrics and logs: the path's readable form
        std::size_t maxBody = 0;
        Access access = Access::Public;
        Handler handler;
    };

    void addRoutes();
    void add(const protocol::Route& path, std::size_t maxBody, Access access, Handler handler);
    const Route* find(const HttpRequest& request, std::string& capture) const;
    awaitable<Reply> dispatch(const Route& route, std::string capture, const HttpRequest& request, Headers& headers,
                              LoopEngines& engines);
    std::vector<RateLimits::Spend> spendsOf(const Route& route, const Call& call);
    Reply refused(const RateLimits::Refusal& refusal, Headers& headers);
    Reply failure(std::exception_ptr error, const Route& route, const HttpRequest& request, Headers& headers);
    std::string clientAddress(const HttpRequest& request) const;

    awaitable<Reply> postScore(Call& call, LoopEngines& engines);
    awaitable<Reply> postStageResult(Call& call, LoopEngines& engines);
    awaitable<Reply> listStageResults(Call& call, LoopEngines& engines);
    awaitable<Reply> postDailyResult(Call& call, LoopEngines& engines);
    awaitable<Reply> dailyDay(Call& call, LoopEngines& engines);
    awaitable<Reply> startEndlessRun(Call& call, LoopEngines& engines);
    awaitable<Reply> postEndlessRun(Call& call, LoopEngines& engines);
    awaitable<Reply> topScores(Call& call, LoopEngines& engines);
    awaitable<Reply> aroundMe(Call& call, LoopEngines& engines);
    awaitable<Reply> writeSlot(Call& call, LoopEngines& engines);
    awaitable<Reply> writeSlotSet(Call& call, LoopEngines& engines);
    awaitable<Reply> deleteAccount(Call& call, LoopEngines& engines);
    awaitable<Reply> myRank(Call& call, LoopEngines& engines);
    awaitable<Reply> realtimeValue(Call& call, LoopEngines& engines);
    awaitable<Reply> health(Call& call, LoopEngines& engines);

    awaitable<Reply> signInDevice(Call& call, LoopEngines& engines);
    awaitable<Reply> signInPassword(Call& call, LoopEngines& engines);
    awaitable<Reply> account(Call& call, LoopEngines& engines);
    awaitable<Reply> setCredentials(Call& call, LoopEngines& engines);
    awaitable<Reply> setDisplayName(Call& call, LoopEngines& engines);
    awaitable<Reply> signOut(Call& call, LoopEngines& engines);
    awaitable<Reply> listSessions(Call& call, LoopEngines& engines);
    awaitable<Reply> exportAccount(Call& call, LoopEngines& engines);
    awaitable<Reply> endSession(Call& call, LoopEngines& engines);
    awaitable<Reply> signOutEverywhere(Call& call, LoopEngines& engines);
    awaitable<Reply> listSlots(Call& call, LoopEngines& engines);
    awaitable<Reply> readSlot(Call& call, LoopEngines& engines);
    awaitable<Reply> listPreviousSlots(Call& call, LoopEngines& engines);

    const ServerConfig& config_;
    ApiServices services_;
    RateLimits::Limit byAddress_;
    RateLimits::Limit byToken_;
    RateLimits::Limit signIns_;
    RateLimits::Limit deviceSignInsByAddress_;
    RateLimits limits_;
    std::vector<Route> routes_;
    OutageLog postgresOutage_{"PostgreSQL"};
    std::atomic<std::uint64_t> requestsSeen_{0};         // for the access log's sample
    std::vector<std::unique_ptr<LoopEngines>> engines_;  // one per loop of the front
};

}  // namespace server
