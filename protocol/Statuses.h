#pragma once
// The HTTP statuses of the API and what each means to the game.
namespace protocol {

inline constexpr int kOk = 200;
inline constexpr int kBadRequest = 400;    // a field out of its bounds; a name or password the server refuses
inline constexpr int kUnauthorized = 401;  // no session, an expired one, or a wrong secret or password
inline constexpr int kForbidden = 403;     // a change that needs the current password or a recent sign-in;
                                           // a score post to a board of verified stars
inline constexpr int kNotFound = 404;      // no such route, board or slot; no score of the player's yet
inline constexpr int kConflict =
    409;  // another installation wrote first; a name taken; a stage result no better than the verified one
inline constexpr int kLengthRequired = 411;  // a body sent without a Content-Length
inline constexpr int kTooLarge = 413;        // a body over the route's cap
inline constexpr int kUnprocessable =
    422;  // too many slots; a score outside its board's range; a line of play that does not prove its claim
inline constexpr int kTooManyRequests = 429;  // rate limited: Retry-After says when to try again
inline constexpr int kHeadTooLarge = 431;     // a request head over the front's limit
inline constexpr int kInternalError = 500;
inline constexpr int kUnavailable = 503;  // PostgreSQL is down or the record busy: Retry-After

inline constexpr bool succeeded(int status) { return status >= 200 && status < 300; }

}  // namespace protocol
