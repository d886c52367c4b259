#pragma once
// The JSON keys of the API's bodies, request and reply.
namespace protocol {

// Every refusal: {"error": TEXT}, with more fields where the route says.
inline constexpr const char* kError = "error";

// Sign-in, sessions and the account.
inline constexpr const char* kDeviceId = "device_id";
inline constexpr const char* kDeviceSecret = "device_secret";
inline constexpr const char* kName = "name";  // a login name, and a slot's name
inline constexpr const char* kPassword = "password";
inline constexpr const char* kToken = "token";
inline constexpr const char* kAccountId = "account_id";
inline constexpr const char* kDisplayName = "display_name";
inline constexpr const char* kExpiresAtMs = "expires_at_ms";
inline constexpr const char* kCreated = "created";
inline constexpr const char* kSignedOut = "signed_out";
inline constexpr const char* kDeleted = "deleted";
// Changing the credentials or deleting the account: the current password, unless the session is a
// recent sign-in; a refusal for want of one says reauthenticate (sign in afresh, or give it).
inline constexpr const char* kCurrentPassword = "current_password";
inline constexpr const char* kReauthenticate = "reauthenticate";
// The account's sessions.
inline constexpr const char* kSessionId = "session_id";
inline constexpr const char* kSessions = "sessions";
inline constexpr const char* kCreatedAtMs = "created_at_ms";
inline constexpr const char* kSignedInWith = "signed_in_with";  // "device" or "password"
inline constexpr const char* kCurrent = "current";
inline constexpr const char* kEnded = "ended";
inline constexpr const char* kSessionsEnded = "sessions_ended";

// Saved-game slots.
inline constexpr const char* kSlots = "slots";
inline constexpr const char* kMaxSlotsKey = "max_slots";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kBaseVersion = "base_version";
inline constexpr const char* kData = "data";  // Base64
inline constexpr const char* kDescription = "description";
inline constexpr const char* kPlayedMs = "played_ms";
inline constexpr const char* kModifiedMs = "modified_ms";
inline constexpr const char* kDevice = "device";
inline constexpr const char* kReplace = "replace";
inline constexpr const char* kConflicts = "conflicts";

// Leaderboards.
inline constexpr const char* kScore = "score";
inline constexpr const char* kImproved = "improved";
inline constexpr const char* kBest = "best";
inline constexpr const char* kRank = "rank";
inline constexpr const char* kPlayerCount = "player_count";
inline constexpr const char* kEntries = "entries";

// Stage results: a post {set, stage, line, score, beads_cleared}; its reply {improved, best: {score,
// beads_cleared, stars}, stars_total}; the list {results: [{set, stage, score, beads_cleared, stars}]};
// a refused line (422) {error, reason}.
inline constexpr const char* kSet = "set";      // "S" or "B"
inline constexpr const char* kStage = "stage";  // zero-based index in its set
inline constexpr const char* kLine = "line";
inline constexpr const char* kBeadsCleared = "beads_cleared";
inline constexpr const char* kStars = "stars";
inline constexpr const char* kStarsTotal = "stars_total";
inline constexpr const char* kResults = "results";
inline constexpr const char* kReason = "reason";
inline constexpr const char* kVerifiedSets =
    "verified_sets";  // in the list: the sets whose star board takes verified results only

// The daily board: a post {date, line, score, beads_cleared}; its reply {date, improved,
// player_count, score, beads_cleared, stars, rank, percentile, streak}; a day {date, layout, targets:
// [one, two, three], player_count, entries: [{rank, account_id, display_name, score, stars}], me:
// {score, beads_cleared, stars, rank, percentile, streak} or null}; a refused post (422) {error,
// reason}, "closed" when the day no longer (or not yet) takes results.
inline constexpr const char* kDate = "date";  // "YYYY-MM-DD", a UTC date
inline constexpr const char* kLayout = "layout";
inline constexpr const char* kTargets = "targets";
inline constexpr const char* kPercentile = "percentile";
inline constexpr const char* kStreak = "streak";
inline constexpr const char* kMe = "me";
// Endless runs: a start's reply {token, seed, expires_at_ms}; a post {moves, score}; its reply
// {score, improved, best, rank}; a refused run (422) {error, reason}.
inline constexpr const char* kSeed = "seed";  // below 2^53, exact in a JSON number
inline constexpr const char* kMoves = "moves";

// Health.
inline constexpr const char* kPostgres = "postgres";
inline constexpr const char* kRedis = "redis";

}  // namespace protocol
