#pragma once
// The HTTP/JSON routes under /v1, with what every route shares: a body cap checked before the
// body is read, a JSON nesting limit, rate limits by address, by session token and for sign-in
// attempts (429, the buckets shared by every process through Redis), the client's address (from
// X-Forwarded-For only behind a trusted proxy), the session check, the mapping of failures to statuses (a PostgreSQL outage is
// 503), a metrics record and one log line per request that names no secret.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/RateLimiter.h"
#include "server/SharedRateLimits.h"
#include "server/ServerConfig.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

class Accounts;
class ConnectionPool;
class Leaderboards;
class Metrics;
class RankCache;
class SlotStore;

struct ApiServices {
    ConnectionPool& pool;
    RankCache& cache;
    Metrics& metrics;
    Accounts& accounts;
    SlotStore& slots;
    Leaderboards& boards;
    nlohmann::json realtimeDocument;  // an object; its keys are served by GET /v1/db/KEY.json
};

class Api {
public:
    static constexpr std::size_t kSmallBody = 4 * 1024;
    static constexpr std::size_t kSlotBody = 400 * 1024;        // one slot: 256 KiB as Base64 and fields
    static constexpr std::size_t kSlotSetBody = 1600 * 1024;    // four of them

    Api(const ServerConfig& config, ApiServices services);
    void install(httplib::Server& http);
    std::size_t largestBody() const { return kSlotSetBody; }

private:
    struct Call {
        const httplib::Request& request;
        std::string capture;  // the variable part of the path: a board, a slot, a key
        std::optional<std::int64_t> accountId;
        std::string token;
        nlohmann::json body;
    };
    struct Reply {
        int status = 200;
        nlohmann::json body;
    };
    enum class Access { Public, SignIn, Session };
    // A path: a fixed text, or prefix + 1 to maxLength of [A-Za-z0-9_-] (and '.' when dots) + suffix.
    struct PathPattern {
        PathPattern(std::string exact) : prefix(std::move(exact)) {}  // NOLINT: a plain path converts
        PathPattern(std::string start, std::size_t longest, bool withDots = true, std::string end = "")
            : prefix(std::move(start)), maxLength(longest), dots(withDots), suffix(std::move(end)) {}
        std::string prefix;
        std::size_t maxLength = 0;  // 0: the path is the prefix alone
        bool dots = true;
        std::string suffix;
        bool match(const std::string& path, std::string& capture) const;
    };
    struct Route {
        std::string method;
        PathPattern path;
        std::string label;  // for metrics and logs: the pattern's readable form
        std::size_t maxBody = 0;
        Access access = Access::Public;
        std::function<Reply(Call&)> handler;
    };

    void addRoutes();
    void add(std::string method, PathPattern path, std::string label, std::size_t maxBody, Access access,
             std::function<Reply(Call&)> handler);
    const Route* find(const httplib::Request& request, std::string& capture) const;
    bool refuseBeforeBody(const Route* matched, const httplib::Request& request, httplib::Response& response) const;
    void serve(const Route& route, std::string capture, const httplib::Request& request, httplib::Response& response);
    Reply dispatch(const Route& route, std::string capture, const httplib::Request& request,
                   httplib::Response& response);
    std::int64_t requireAccount(Call& call);
    std::string clientAddress(const httplib::Request& request) const;

    Reply signInDevice(Call& call);
    Reply signInPassword(Call& call);
    Reply account(Call& call);
    Reply setCredentials(Call& call);
    Reply signOut(Call& call);
    Reply deleteAccount(Call& call);
    Reply listSlots(Call& call);
    Reply readSlot(Call& call);
    Reply writeSlot(Call& call);
    Reply writeSlotSet(Call& call);
    Reply postScore(Call& call);
    Reply topScores(Call& call);
    Reply aroundMe(Call& call);
    Reply myRank(Call& call);
    Reply realtimeValue(Call& call);
    Reply health(Call& call);

    const ServerConfig& config_;
    ApiServices services_;
    RateLimiter byAddress_;
    RateLimiter byToken_;
    RateLimiter signIns_;
    SharedRateLimits limits_;
    std::vector<Route> routes_;
};

}  // namespace server
