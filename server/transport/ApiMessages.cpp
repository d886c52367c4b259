/*
 * Turns request JSON, query parameters and headers into the structs the domain code takes, and
 * domain results back into reply JSON. The functions share no state and touch no storage. Readers
 * check form, length and range and throw BadRequest at the first field that fails, so a caller
 * gets a complete struct or none; whether a password or a claimed score is right is decided by
 * later code. bearerToken differs: it answers "" instead of throwing. Among the writers, slotJson
 * and resultJson build one item each, which the list and refusal replies reuse.
 */
#include "server/transport/ApiMessages.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "protocol/Bounds.h"
#include "protocol/Keys.h"
#include "protocol/Routes.h"
#include "server/support/Crypto.h"
#include "server/domain/DisplayNames.h"
#include "server/support/JsonBody.h"

namespace server {

using namespace protocol;  // the keys and bounds, by their short names
using json = nlohmann::json;

DeviceSignIn deviceSignInOf(const json& body) {
    DeviceSignIn signIn;
    // The lower bound is 1, not kMinDeviceId as in passwordSignInOf, so a short id passes this
    // line and is answered by the validDeviceId check below.
    signIn.deviceId = textField(body, kDeviceId, 1, kMaxDeviceId);
    signIn.secret = textField(body, kDeviceSecret, kMinDeviceSecret, kMaxDeviceSecret);
    const auto given = optionalTextField(body, kDisplayName, kMaxDisplayName);
    if (!Accounts::validDeviceId(signIn.deviceId)) throw BadRequest("a device id is 16 to 128 of A-Z a-z 0-9 _ -");
    // A name of spaces only leaves the account its default name; the installation's name (not one
    // the player typed) is cut to the bound rather than refused for its length.
    if (given) signIn.displayName = normalDisplayName(*given, OverLength::Cut);
    return signIn;
}

PasswordSignIn passwordSignInOf(const json& body) {
    PasswordSignIn given;
    given.name = textField(body, kName, 1, kMaxLoginName);
    given.password = textField(body, kPassword, 1, kMaxPassword);
    // Either device field alone leads in here, and then both are required: an id without its
    // secret is refused rather than taken for a sign-in without an installation. With neither,
    // installation stays empty.
    if (body.contains(kDeviceId) || body.contains(kDeviceSecret)) {
        Installation installation;
        installation.deviceId = textField(body, kDeviceId, kMinDeviceId, kMaxDeviceId);
        installation.secret = textField(body, kDeviceSecret, kMinDeviceSecret, kMaxDeviceSecret);
        if (!Accounts::validDeviceId(installation.deviceId))
            throw BadRequest("a device id is 16 to 128 of A-Z a-z 0-9 _ -");
        given.installation = std::move(installation);
    }
    return given;
}

CredentialsChange credentialsOf(const json& body) {
    CredentialsChange given;
    given.name = textField(body, kName, 1, kMaxLoginName);
    // An empty password passes here, while passwordSignInOf wants at least one character; judging
    // it is left to the code that takes the CredentialsChange.
    given.password = textField(body, kPassword, 0, kMaxPassword);
    given.currentPassword = currentPasswordOf(body);
    return given;
}

std::optional<std::string> currentPasswordOf(const json& body) {
    return optionalTextField(body, kCurrentPassword, kMaxPassword);
}

std::int64_t sessionIdOf(const std::string& text) {
    // These checks must run before stoll, which skips leading spaces, takes a sign and stops at
    // the first other character: "12ab" would be read as 12. Past 9223372036854775807 it throws
    // std::out_of_range, not BadRequest, so the digit cap bounds what reaches it. Leading zeros
    // are accepted: "007" is 7.
    if (text.empty() || text.size() > kMaxSessionIdDigits || text.find_first_not_of("0123456789") != std::string::npos)
        throw BadRequest("a session id is a whole number");
    return std::stoll(text);
}

std::string displayNameOf(const json& body) { return textField(body, kDisplayName, 0, kMaxDisplayNameInput); }

std::int64_t scoreOf(const json& body) {
    return integerField(body, kScore, 0, std::numeric_limits<std::int64_t>::max());
}

StageClaim stageClaimOf(const json& body) {
    StageClaim claim;
    // Exactly one character is read, so set[0] below exists and is the whole value.
    const std::string set = textField(body, kSet, 1, 1);
    if (set != "S" && set != "B") throw BadRequest("'set' must be \"S\" or \"B\"");
    claim.set = set[0];
    // Capping each number at int's maximum keeps the casts from int64 below from changing a value.
    const int most = std::numeric_limits<int>::max();
    claim.stage = static_cast<int>(integerField(body, kStage, 0, most));
    // Any text up to a few kilobytes is read; a line above its bound is refused by the replay, unplayed.
    claim.line = textField(body, kLine, 0, 4 * 1024);
    claim.score = static_cast<int>(integerField(body, kScore, 0, most));
    claim.beadsCleared = static_cast<int>(integerField(body, kBeadsCleared, 0, most));
    return claim;
}

SlotWrite slotWriteOf(const json& body, std::string name) {
    SlotWrite write;
    write.name = std::move(name);
    // Checked here and not by the callers, so a name from a path and a name inside a slot set obey
    // the same rule.
    if (!SlotStore::validName(write.name)) throw BadRequest("a slot name is 1 to 100 of A-Z a-z 0-9 . _ -");
    write.baseVersion = integerField(body, kBaseVersion, 0, std::numeric_limits<std::int64_t>::max());
    // The encoded length is bounded first, so an oversized text is refused before any of it is
    // decoded.
    const std::string encoded = textField(body, kData, 0, base64Length(kMaxSlotData));
    const auto data = base64Decode(encoded);
    if (!data) throw BadRequest("'data' must be Base64");
    // The Base64 length allows up to 2 bytes more than the bound: the decoded size is the one counted.
    if (data->size() > kMaxSlotData)
        throw BadRequest("'data' must be at most " + std::to_string(kMaxSlotData) + " bytes (before Base64)");
    write.data = *data;
    write.description = optionalTextField(body, kDescription, kMaxSlotDescription).value_or("");
    write.playedMs = body.contains(kPlayedMs) ? integerField(body, kPlayedMs, 0, kMaxPlayedMs) : 0;
    write.device = optionalTextField(body, kDevice, kMaxSlotDevice).value_or("");
    return write;
}

SlotSetWrite slotSetOf(const json& body) {
    const auto list = body.find(kSlots);
    // The order matters: the iterator is compared with end() before it is read, and the count is
    // bounded before any item is decoded.
    if (list == body.end() || !list->is_array() || list->empty() || list->size() > static_cast<std::size_t>(kMaxSlots))
        throw BadRequest("'slots' must be a list of 1 to " + std::to_string(kMaxSlots) + " slots");
    SlotSetWrite set;
    std::set<std::string> names;
    for (const json& item : *list) {
        if (!item.is_object()) throw BadRequest("each slot must be an object");
        set.writes.push_back(slotWriteOf(item, textField(item, kName, 1, kMaxSlotName)));
        // insert reports false for a name already seen: for "a", "b", "a" the third item throws
        // and the whole set is dropped, so a SlotSetWrite never holds two writes to one slot.
        if (!names.insert(set.writes.back().name).second)
            throw BadRequest("slot '" + set.writes.back().name + "' is written twice");
    }
    const auto replace = body.find(kReplace);
    // An absent flag means false, but null, 0 or "true" is refused; without this check get<bool>()
    // would throw the JSON library's own type error instead of a BadRequest.
    if (replace != body.end() && !replace->is_boolean()) throw BadRequest("'replace' must be true or false");
    set.replacing = replace != body.end() && replace->get<bool>();
    return set;
}

int queryNumber(const HttpRequest& request, std::string_view name, int fallback, int min, int max) {
    const auto given = request.parameter(std::string(name));
    if (!given) return fallback;
    const std::string& text = *given;
    const std::string quoted = "'" + std::string(name) + "'";
    // At most four digits, so stoi cannot overflow and a max above 9999 could never be reached.
    // With min 1 and max 100, "0042" gives 42, while "250" passes here and fails the range check
    // below. The fallback is returned without a range check, so callers must pass a sensible one.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        throw BadRequest(quoted + " must be a whole number");
    const int value = std::stoi(text);
    if (value < min || value > max)
        throw BadRequest(quoted + " must be from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

std::string bearerToken(const HttpRequest& request) {
    const std::string header = request.header(std::string(kAuthorization)).value_or("");
    // The scheme's name is case-insensitive (RFC 7235); the game sends it as kBearer spells it.
    const auto sameLetter = [](char a, char b) {
        // The casts are needed because tolower is undefined for a negative char, which a header
        // byte above 127 can be.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    // The size comes first: this form of std::equal reads kBearer.size() characters of the header
    // without checking that they are there.
    if (header.size() < kBearer.size() || !std::equal(kBearer.begin(), kBearer.end(), header.begin(), sameLetter))
        return {};
    std::string token = header.substr(kBearer.size());
    // Everything after kBearer must be the token: a further space or an upper-case hex digit gives
    // "", the same answer as no header at all.
    if (token.size() != kTokenLength || token.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
    return token;
}

json errorJson(const std::string& message, json extra) {
    // Written last, so message replaces an error field already in extra.
    extra[kError] = message;
    return extra;
}

json sessionJson(const Session& session) {
    return {{kToken, session.token},
            {kSessionId, session.sessionId},
            {kAccountId, session.accountId},
            {kDisplayName, session.displayName},
            {kExpiresAtMs, session.expiresAtMs},
            {kCreated, session.created}};
}

json sessionListJson(const std::vector<SessionListing>& sessions, std::int64_t currentSession) {
    // Starting from json::array() makes an empty list go out as []; a default json would be null.
    json list = json::array();
    for (const SessionListing& session : sessions)
        list.push_back({{kSessionId, session.sessionId},
                        {kCreatedAtMs, session.createdAtMs},
                        {kExpiresAtMs, session.expiresAtMs},
                        {kSignedInWith, session.signedInWith},
                        {kCurrent, session.sessionId == currentSession}});
    return {{kSessions, list}};
}

json accountJson(const AccountInfo& info) {
    // The login name's key is present even for an account without one, as null, so a client can
    // tell "no name" from a missing field.
    return {{kAccountId, info.accountId},
            {kDisplayName, info.displayName},
            {kName, info.loginName ? json(*info.loginName) : json(nullptr)}};
}

json slotJson(const SlotRecord& slot, bool withData) {
    json item = {{kName, slot.name},         {kVersion, slot.version},       {kDescription, slot.description},
                 {kPlayedMs, slot.playedMs}, {kModifiedMs, slot.modifiedMs}, {kDevice, slot.device}};
    if (withData) item[kData] = base64Encode(slot.data);
    return item;
}

json slotListJson(const std::vector<SlotRecord>& slots, bool withData) {
    json list = json::array();
    for (const SlotRecord& slot : slots) list.push_back(slotJson(slot, withData));
    return {{kSlots, list}};
}

json conflictJson(const SlotCommit& commit) {
    json copies = json::array();
    // A copy with version 0 goes out without the data field; any other version carries its data
    // for the client to compare.
    for (const SlotRecord& slot : commit.conflicts) copies.push_back(slotJson(slot, slot.version != 0));
    return {{kError, "a slot was written by another installation: the server's copy is attached"},
            {kConflicts, copies}};
}

json pageJson(const BoardPage& page) {
    json entries = json::array();
    for (const BoardEntry& entry : page.entries)
        entries.push_back({{kRank, entry.rank},
                           {kAccountId, entry.accountId},
                           {kDisplayName, entry.displayName},
                           {kScore, entry.score}});
    return {{kPlayerCount, page.playerCount}, {kEntries, entries}};
}

json postedJson(const PostedScore& posted) {
    return {{kImproved, posted.improved}, {kBest, posted.best}, {kRank, posted.rank}};
}

json rankJson(const PlayerRank& rank) {
    return {{kScore, rank.score}, {kRank, rank.rank}, {kPlayerCount, rank.playerCount}};
}

namespace {

json resultJson(const VerifiedResult& result) {
    return {{kScore, result.score}, {kBeadsCleared, result.beadsCleared}, {kStars, result.stars}};
}

}  // namespace

json stageResultPostedJson(const StageResultPosted& posted) {
    json body = {{kImproved, posted.improved}, {kBest, resultJson(posted.best)}, {kStarsTotal, posted.starTotal}};
    // The refusal keeps the stored best and the star total beside the error text, so one reply
    // tells the client both why and what stands.
    if (!posted.improved) body[kError] = "the server holds a verified result of this stage as good or better";
    return body;
}

json stageResultsJson(const std::vector<StoredStageResult>& results, const std::vector<std::string>& verifiedSets) {
    json list = json::array();
    for (const StoredStageResult& stored : results) {
        json item = resultJson(stored.result);
        // A char put straight into json becomes a number ('S' would be 83), so it is made a
        // one-letter string, the form stageClaimOf reads.
        item[kSet] = std::string(1, stored.set);
        item[kStage] = stored.stage;
        list.push_back(std::move(item));
    }
    return {{kResults, list}, {kVerifiedSets, verifiedSets}};
}

}  // namespace server
