/*
 * Turns the server's JSON answers into the game's own types, and its HTTP statuses into the
 * verdicts, failures and messages the game acts on. Two small field readers check type and bounds,
 * and the record readers built on them give nullopt once a required field fails, so a caller gets
 * a whole record or none. Lists follow the same rule: one bad item drops the list. Status 0, no
 * usable answer, is told apart from the HTTP codes. Nothing is kept between calls, so a result
 * depends only on the arguments.
 */
#include "services/ServerReplies.h"

#include <stdexcept>

#include "engine/Translation.h"
#include "persist/Base64.h"
#include "protocol/Bounds.h"
#include "protocol/Keys.h"
#include "services/ServiceTexts.h"

namespace services {

using namespace protocol;  // the keys, bounds and statuses, by their short names
using json = nlohmann::json;

namespace {

// Fields that end up in an int are bounded by this first, so the casts to int below cannot change
// a value.
constexpr std::int64_t kMaxInt = std::numeric_limits<int>::max();
constexpr std::size_t kMaxRefusalText = 200;  // longer messages are not shown

}  // namespace

// Both bounds are inclusive, and 3.0 or "3" does not count as an integer. An unsigned number too
// large for int64 turns negative in get, so a min of 0 or more refuses it as well: 2^63 becomes
// the lowest int64 and fails the lower bound.
std::optional<std::int64_t> integerOf(const json& object, const char* key, std::int64_t min, std::int64_t max) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    const std::int64_t value = it->get<std::int64_t>();
    if (value < min || value > max) return std::nullopt;
    return value;
}

// maxBytes counts bytes, not characters. Longer text is refused rather than cut, so a multi-byte
// character is never split.
std::optional<std::string> textOf(const json& object, const char* key, std::size_t maxBytes) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    std::string text = it->get<std::string>();
    if (text.size() > maxBytes) return std::nullopt;
    return text;
}

// The account id is a number on the wire and text in the game, hence the to_string. The score
// takes the default minimum of 0, so an entry with a negative score is refused.
std::optional<LeaderboardEntry> entryOf(const json& item) {
    const auto rank = integerOf(item, kRank, 1, kMaxInt);
    const auto account = integerOf(item, kAccountId, 1);
    const auto name = textOf(item, kDisplayName, kMaxDisplayName);
    const auto score = integerOf(item, kScore);
    if (!rank || !account || !name || !score) return std::nullopt;
    return LeaderboardEntry{std::to_string(*account), *name, *score, formatGroupedScore(*score),
                            static_cast<int>(*rank)};
}

// The player count is the server's own figure and is not compared with the list: a count of 5000
// with 20 entries reads fine.
std::optional<std::pair<int, std::vector<LeaderboardEntry>>> pageOf(const json& body) {
    const auto count = integerOf(body, kPlayerCount, 0, kMaxInt);
    const auto entries = body.is_object() ? body.find(kEntries) : body.end();
    if (!count || entries == body.end() || !entries->is_array()) return std::nullopt;
    std::vector<LeaderboardEntry> list;
    for (const json& item : *entries) {
        auto entry = entryOf(item);
        if (!entry) return std::nullopt;
        list.push_back(std::move(*entry));
    }
    return std::make_pair(static_cast<int>(*count), std::move(list));
}

std::optional<SavedGameMetadata> slotOf(const json& item) {
    SavedGameMetadata game;
    const auto name = textOf(item, kName, kMaxSlotName);
    const auto version = integerOf(item, kVersion, 1);
    const auto played = integerOf(item, kPlayedMs);
    const auto modified = integerOf(item, kModifiedMs);
    const auto description = textOf(item, kDescription, kMaxSlotDescription);
    if (!name || !version || !played || !modified || !description) return std::nullopt;
    game.filename = *name;
    // slotWriteBody sends this revision back as the base version of the next write, so it must
    // stay exactly what the server gave.
    game.revision = *version;
    game.totalTimePlayed = std::chrono::milliseconds(*played);
    game.lastModifiedMs = *modified;
    game.description = *description;
    // Slots written before devices were kept have none.
    if (item.contains(kDevice)) {
        // A missing device is accepted, but one that is present must read: a wrong type or too
        // long a text refuses the whole slot.
        const auto device = textOf(item, kDevice, kMaxSlotDevice);
        if (!device) return std::nullopt;
        game.device = *device;
    }
    return game;
}

std::optional<SlotWithData> slotWithDataOf(const json& body) {
    auto game = slotOf(body);
    // The encoded text is bounded before it is decoded, so an oversized slot costs no decoding.
    const auto encoded = textOf(body, kData, base64Length(kMaxSlotData));
    auto data = encoded ? base64Decode(*encoded) : std::nullopt;
    // The size is checked again after decoding because base64 works in groups of three bytes: the
    // four characters needed for one byte can also carry three.
    if (!game || !data || data->size() > kMaxSlotData) return std::nullopt;
    return SlotWithData{std::move(*game), std::move(*data)};
}

// The count must match because the reply is matched to the commit by position; a shorter or longer
// list could not be paired with the slots sent.
std::optional<std::vector<SavedGameMetadata>> writtenSlotsOf(const json& body, std::size_t count) {
    const auto list = body.is_object() ? body.find(kSlots) : body.end();
    if (list == body.end() || !list->is_array() || list->size() != count) return std::nullopt;
    std::vector<SavedGameMetadata> written;
    for (const json& item : *list) {
        auto game = slotOf(item);
        if (!game) return std::nullopt;
        written.push_back(std::move(*game));
    }
    return written;
}

std::optional<SessionReply> sessionOf(const json& body) {
    const auto token = textOf(body, kToken, kTokenLength);
    const auto account = integerOf(body, kAccountId, 1);
    const auto name = textOf(body, kDisplayName, kMaxDisplayName);
    // textOf only sets an upper limit, so the exact length is checked here; a shorter token is as
    // malformed as a longer one.
    if (!token || token->size() != kTokenLength || !account || !name) return std::nullopt;
    return SessionReply{*token, std::to_string(*account), *name};
}

// The login name alone is optional: absent or malformed, it reads as "" and the account still
// counts.
std::optional<AccountReply> accountOf(const json& body) {
    const auto account = integerOf(body, kAccountId, 1);
    const auto name = textOf(body, kDisplayName, kMaxDisplayName);
    if (!account || !name) return std::nullopt;
    return AccountReply{std::to_string(*account), *name, textOf(body, kName, kMaxLoginName).value_or("")};
}

std::optional<RankReply> rankOf(const json& body) {
    const auto score = integerOf(body, kScore);
    const auto rank = integerOf(body, kRank, 1, kMaxInt);
    const auto count = integerOf(body, kPlayerCount, 0, kMaxInt);
    if (!score || !rank || !count) return std::nullopt;
    return RankReply{*score, static_cast<int>(*rank), static_cast<int>(*count)};
}

namespace {

// Set and stage come from the caller, since not every reply carries them beside the result; only
// the three figures are read from item.
std::optional<VerifiedStageResult> verifiedOf(const json& item, char set, int stage) {
    if (!item.is_object()) return std::nullopt;
    const auto score = integerOf(item, kScore, 0, kMaxInt);
    const auto beads = integerOf(item, kBeadsCleared, 0, kMaxInt);
    const auto stars = integerOf(item, kStars, 0, 3);
    if (!score || !beads || !stars) return std::nullopt;
    return VerifiedStageResult{set, stage, static_cast<int>(*score), static_cast<int>(*beads),
                               static_cast<int>(*stars)};
}

}  // namespace

// The verdict stays at its default unless the status is 200, 409 or 422, so no answer and a server
// error both come back with just the error text. A 422 returns before the body is looked at, while
// 200 and 409 must both carry a readable best result.
StageResultReply stageResultReplyOf(const Reply& reply) {
    StageResultReply answer;
    answer.error = reply.error;
    if (reply.status == protocol::kUnprocessable) {
        answer.verdict = StageResultVerdict::Refused;
        return answer;
    }
    if (reply.status != protocol::kOk && reply.status != protocol::kConflict) return answer;
    // The 'S' and 0 only fill the fields and say nothing about the stage claimed; the set and
    // stage have to be taken from the claim.
    const auto best =
        reply.body.is_object() && reply.body.contains(kBest) ? verifiedOf(reply.body[kBest], 'S', 0) : std::nullopt;
    if (!best) {
        answer.error = "the server's answer to a stage result is malformed";
        return answer;
    }
    answer.verdict = reply.status == protocol::kOk ? StageResultVerdict::Kept : StageResultVerdict::AlreadyHeld;
    answer.best = *best;
    // -1 marks a total the server did not give, which keeps it apart from a real total of 0.
    answer.starTotal = integerOf(reply.body, kStarsTotal).value_or(-1);
    return answer;
}

std::optional<VerifiedStageResults> stageResultsOf(const json& body) {
    if (!body.is_object() || !body.contains(kResults) || !body[kResults].is_array()) return std::nullopt;
    VerifiedStageResults list;
    if (body.contains(kVerifiedSets)) {
        if (!body[kVerifiedSets].is_array()) return std::nullopt;
        for (const json& set : body[kVerifiedSets]) {
            // Set names other than these two are skipped here, whereas a result from an unknown
            // set further down refuses the whole list.
            list.verifiesS = list.verifiesS || set == "S";
            list.verifiesB = list.verifiesB || set == "B";
        }
    }
    std::vector<VerifiedStageResult>& results = list.results;
    for (const json& item : body[kResults]) {
        const auto set = textOf(item, kSet, 1);
        const auto stage = integerOf(item, kStage, 0, kMaxInt);
        if (!set || (*set != "S" && *set != "B") || !stage) return std::nullopt;
        const auto result = verifiedOf(item, (*set)[0], static_cast<int>(*stage));
        if (!result) return std::nullopt;
        results.push_back(*result);
    }
    return list;
}

// Turns the decoder's exception into nullopt, so callers treat bad base64 like any other malformed
// field.
std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text) {
    try {
        return persist::decodeBase64(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// Works on a body of any shape: a body that is not an object gives an empty message and no request
// to sign in again.
Refusal refusalOf(const json& body) {
    Refusal refusal;
    refusal.message = textOf(body, kError, kMaxRefusalText).value_or("");
    const auto asks = body.is_object() ? body.find(kReauthenticate) : body.end();
    refusal.reauthenticate = asks != body.end() && asks->is_boolean() && asks->get<bool>();
    return refusal;
}

// For replies that did not succeed or could not be read. A 200 with a malformed body therefore
// ends as InternalError, as do codes not named here.
SavedGameRequestStatus statusOf(const Reply& reply) {
    if (reply.status == 0) return SavedGameRequestStatus::TimeoutError;
    if (reply.status == kUnauthorized) return SavedGameRequestStatus::AuthenticationError;
    if (reply.status == kConflict) return SavedGameRequestStatus::ConflictError;
    if (reply.status == kTooManyRequests) return SavedGameRequestStatus::TooManyRequestsError;
    return SavedGameRequestStatus::InternalError;
}

// The account screen's messages for what the server refused.
std::string accountMessage(const Reply& reply) {
    switch (reply.status) {
        case 0: return N_("The server does not answer. Try again later.");
        case kBadRequest: return N_("A name is 3 to 32 of a-z, 0-9, '.', '_' and '-'; a password 8 to 128 characters.");
        case kUnauthorized: return N_("Wrong name or password.");
        case kForbidden: return N_("Sign in again with the name and password first.");
        case kConflict: return N_("That name is taken. Choose another.");
        case kTooManyRequests: return N_("Too many tries. Wait a moment.");
        default: return N_("The server cannot do this now. Try again later.");
    }
}

// From 500 up the server is taken as busy. Whatever is left, such as 400 or 401, counts as
// refused. The retry delay is passed on in every case and is 0 when the reply gave none.
SignInFailure failureOf(const Reply& reply) {
    SignInFailure failure;
    failure.retryAfter = reply.retryAfter;
    if (reply.status == 0)
        failure.problem = SignInProblem::Unreachable;
    else if (reply.status == kTooManyRequests)
        failure.problem = SignInProblem::TooManyTries;
    else if (reply.status >= kInternalError)
        failure.problem = SignInProblem::Busy;
    else
        failure.problem = SignInProblem::Refused;
    return failure;
}

// Six digits at most keep stoi within int, so it cannot throw: "120" gives 120 seconds, while
// "-5", "1.5" and "1000000" give 0.
std::chrono::seconds retryAfterOf(const std::string& text) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::chrono::seconds(0);
    return std::chrono::seconds(std::stoi(text));
}

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace services
