#pragma once
// The bodies of the routes, in the wire protocol's terms (protocol/): what a request holds, read
// within its bounds (a BadRequest names the field), and what each reply holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/domain/Accounts.h"
#include "server/domain/Leaderboards.h"
#include "server/domain/SlotStore.h"
#include "server/domain/StageResults.h"
#include "server/transport/HttpMessage.h"

namespace server {

// ---- Requests

struct DeviceSignIn {
    std::string deviceId;
    std::string secret;
    std::optional<std::string> displayName;  // normalised; none for a name of spaces only
};
struct PasswordSignIn {
    std::string name;
    std::string password;
    std::optional<Installation> installation;  // the device of the installation signing in, when it said
};
struct CredentialsChange {
    std::string name;
    std::string password;
    std::optional<std::string> currentPassword;
};
struct SlotSetWrite {
    std::vector<SlotWrite> writes;
    bool replacing = false;
};

DeviceSignIn deviceSignInOf(const nlohmann::json& body);
PasswordSignIn passwordSignInOf(const nlohmann::json& body);
// Credentials to give (the server checks them), with the current password when the client gave it.
CredentialsChange credentialsOf(const nlohmann::json& body);
// The current password of a confirmed change, when given.
std::optional<std::string> currentPasswordOf(const nlohmann::json& body);
// A session id of a path; BadRequest for anything but a whole number.
std::int64_t sessionIdOf(const std::string& text);
std::string displayNameOf(const nlohmann::json& body);
std::int64_t scoreOf(const nlohmann::json& body);
// A stage result with its line; the line's own bounds are the replay's (a 422 with its reason).
StageClaim stageClaimOf(const nlohmann::json& body);
// One slot written under its path's name.
SlotWrite slotWriteOf(const nlohmann::json& body, std::string name);
SlotSetWrite slotSetOf(const nlohmann::json& body);
// A whole-number query parameter within [min, max], or fallback when absent.
int queryNumber(const HttpRequest& request, std::string_view name, int fallback, int min, int max);
// The session token of "Authorization: Bearer TOKEN"; "" when there is none or it is malformed.
std::string bearerToken(const HttpRequest& request);

// ---- Replies

// A refusal: {"error": message} with the further fields of extra (an object).
nlohmann::json errorJson(const std::string& message, nlohmann::json extra = nlohmann::json::object());
nlohmann::json sessionJson(const Session& session);
nlohmann::json accountJson(const AccountInfo& info);
// The account's sessions, the one of this request marked current.
nlohmann::json sessionListJson(const std::vector<SessionListing>& sessions, std::int64_t currentSession);
nlohmann::json slotJson(const SlotRecord& slot, bool withData);
nlohmann::json slotListJson(const std::vector<SlotRecord>& slots, bool withData);
// A refused commit: the server's copy of each slot in conflict (with its data when it has any).
nlohmann::json conflictJson(const SlotCommit& commit);
nlohmann::json pageJson(const BoardPage& page);
nlohmann::json postedJson(const PostedScore& posted);
nlohmann::json rankJson(const PlayerRank& rank);
nlohmann::json stageResultPostedJson(const StageResultPosted& posted);
// The account's results, and the sets ("S", "B") whose star boards take verified results only.
nlohmann::json stageResultsJson(const std::vector<StoredStageResult>& results,
                                const std::vector<std::string>& verifiedSets);

}  // namespace server
