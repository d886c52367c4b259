#pragma once
// The routes of lumen-server's HTTP/JSON API, spelled once for the server (which matches them) and
// the game's server back end (which calls them), with the query parameters and headers they use.
#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/Bounds.h"

namespace protocol {

// A method and a path: a fixed text, or prefix + a variable part + suffix. The variable part (a
// board, a slot, a key) is 1 to maxLength of [A-Za-z0-9_-], and '.' when dots.
struct Route {
    // A fixed path.
    constexpr Route(std::string_view method, std::string_view path) : method(method), prefix(path) {}
    // A path with a variable part; capture names it in the route's label.
    constexpr Route(std::string_view method, std::string_view prefix, std::string_view capture, std::size_t maxLength,
                    bool dots, std::string_view suffix)
        : method(method), prefix(prefix), capture(capture), maxLength(maxLength), dots(dots), suffix(suffix) {}

    std::string_view method;
    std::string_view prefix;
    std::string_view capture;  // "" for a fixed path
    std::size_t maxLength = 0;
    bool dots = true;
    std::string_view suffix;

    // The path that names part (a fixed path ignores it).
    std::string path(std::string_view part = {}) const {
        std::string text(prefix);
        if (capture.empty()) return text;
        text += part;
        text += suffix;
        return text;
    }
    // The readable form for metrics and logs: "/v1/boards/:board/top".
    std::string label() const { return capture.empty() ? std::string(prefix) : path(":" + std::string(capture)); }
    // Whether path is this route's; the variable part is left in part.
    bool match(std::string_view path, std::string& part) const {
        if (capture.empty()) return path == prefix;
        if (path.size() < prefix.size() + 1 + suffix.size() || !path.starts_with(prefix) || !path.ends_with(suffix))
            return false;
        const std::string_view variable = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        if (variable.size() > maxLength) return false;
        for (const char c : variable) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                 c == '_' || c == '-' || (dots && c == '.');
            if (!allowed) return false;
        }
        part.assign(variable);
        return true;
    }
};

inline constexpr std::string_view kBoardPrefix = "/v1/boards/";
inline constexpr std::string_view kSlotPrefix = "/v1/slots/";
// The realtime database's values: kRealtimeRoot + "/" + KEY + ".json", as a realtime database serves them.
inline constexpr std::string_view kRealtimeRoot = "/v1/db";
inline constexpr std::string_view kRealtimeSuffix = ".json";

inline constexpr Route kSignInDevice{"POST", "/v1/auth/device"};
inline constexpr Route kSignInPassword{"POST", "/v1/auth/password"};
inline constexpr Route kSignOut{"POST", "/v1/auth/signout"};
inline constexpr Route kAccount{"GET", "/v1/account"};
inline constexpr Route kDeleteAccount{"DELETE", "/v1/account"};
inline constexpr Route kSetCredentials{"PUT", "/v1/account/credentials"};
inline constexpr Route kSetDisplayName{"PUT", "/v1/account/display_name"};
// The account's sessions: listed, ended one by its id, or all at once (sign out everywhere).
inline constexpr Route kListSessions{"GET", "/v1/account/sessions"};
inline constexpr Route kEndAllSessions{"DELETE", "/v1/account/sessions"};
// Everything the server holds about the account, as one document.
inline constexpr Route kExportAccount{"GET", "/v1/account/export"};
inline constexpr Route kEndSession{"DELETE", "/v1/account/sessions/", "id", kMaxSessionIdDigits, false, ""};
inline constexpr Route kListSlots{"GET", "/v1/slots"};
inline constexpr Route kWriteSlotSet{"PUT", "/v1/slots"};
inline constexpr Route kReadSlot{"GET", kSlotPrefix, "name", kMaxSlotName, true, ""};
inline constexpr Route kWriteSlot{"PUT", kSlotPrefix, "name", kMaxSlotName, true, ""};
inline constexpr Route kPreviousSlots{"GET", "/v1/previous-slots"};
inline constexpr Route kPostScore{"POST", kBoardPrefix, "board", kMaxBoardId, true, "/scores"};
// Stage results with their lines of play (rules/PlayLine.h), replayed by the server.
inline constexpr Route kPostStageResult{"POST", "/v1/stage-results"};
inline constexpr Route kListStageResults{"GET", "/v1/stage-results"};
// The daily board: a result with its line, and a day's board, top and the player's standing.
inline constexpr Route kPostDailyResult{"POST", "/v1/daily-results"};
inline constexpr Route kDailyDay{"GET", "/v1/daily-results/", "date", kDayTextLength, false, ""};
// Endless runs from a seed the server issues (rules/EndlessRun.h): a run is started for its token
// and seed, and posted once under its token with its moves, replayed by the server.
inline constexpr std::string_view kEndlessRunPrefix = "/v1/endless-runs/";
inline constexpr Route kStartEndlessRun{"POST", "/v1/endless-runs"};
inline constexpr Route kPostEndlessRun{"POST", kEndlessRunPrefix, "token", kTokenLength, false, ""};
inline constexpr Route kTopScores{"GET", kBoardPrefix, "board", kMaxBoardId, true, "/top"};
inline constexpr Route kAroundMe{"GET", kBoardPrefix, "board", kMaxBoardId, true, "/around-me"};
inline constexpr Route kMyRank{"GET", kBoardPrefix, "board", kMaxBoardId, true, "/me"};
inline constexpr Route kRealtimeValue{"GET", "/v1/db/", "key", kMaxRealtimeKey, false, kRealtimeSuffix};
inline constexpr Route kHealth{"GET", "/healthz"};
inline constexpr Route kMetrics{"GET", "/metrics"};
static_assert(kRealtimeValue.prefix.substr(0, kRealtimeRoot.size()) == kRealtimeRoot &&
              kRealtimeValue.prefix.size() == kRealtimeRoot.size() + 1 && kRealtimeValue.prefix.back() == '/');

// Query parameters: the top of a board takes limit, the neighbours of the player radius.
inline constexpr std::string_view kLimit = "limit";
inline constexpr std::string_view kRadius = "radius";

// path + "?name=value".
inline std::string withQuery(std::string path, std::string_view name, long long value) {
    path += '?';
    path += name;
    path += '=';
    path += std::to_string(value);
    return path;
}

// Headers: the session token travels as "Authorization: Bearer TOKEN"; a refusal that can be retried
// says when in Retry-After (whole seconds).
inline constexpr std::string_view kAuthorization = "Authorization";
inline constexpr std::string_view kBearer = "Bearer ";
inline constexpr std::string_view kRetryAfter = "Retry-After";
inline constexpr std::string_view kContentType = "Content-Type";
inline constexpr std::string_view kJsonType = "application/json";

}  // namespace protocol
