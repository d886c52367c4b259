#pragma once
// The replies of lumen-server as the game reads them: every field is untrusted and checked for
// its type and bounds; a reply with any field out of place reads as nothing.
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Statuses.h"
#include "services/GameServicesClient.h"

namespace services {

// One answer of the server. status 0: no answer (down, cut off at the deadline, unreadable reply).
struct Reply {
    int status = 0;
    nlohmann::json body;
    std::string error;
    std::chrono::seconds retryAfter{0};  // the reply's Retry-After, when it gave one
    bool ok() const { return protocol::succeeded(status); }
};

struct SignIn {
    bool ok = false;
    std::string error;
    std::string accountId, displayName, loginName;
    SignInFailure failure;
};

// What a refused or unanswered sign-in request tells the player.
SignInFailure failureOf(const Reply& reply);
// A Retry-After of whole seconds (the server sends no dates); 0 for none or anything else.
std::chrono::seconds retryAfterOf(const std::string& text);

std::optional<std::int64_t> integerOf(const nlohmann::json& object, const char* key, std::int64_t min = 0,
                                      std::int64_t max = std::numeric_limits<std::int64_t>::max());
std::optional<std::string> textOf(const nlohmann::json& object, const char* key, std::size_t maxBytes);
std::optional<LeaderboardEntry> entryOf(const nlohmann::json& item);
// A page of the board API ("player_count", "entries"); nullopt when any of it is malformed.
std::optional<std::pair<int, std::vector<LeaderboardEntry>>> pageOf(const nlohmann::json& body);
// A slot of the slot API, without its data.
std::optional<SavedGameMetadata> slotOf(const nlohmann::json& item);
// A slot with its data, as a read answers it.
struct SlotWithData {
    SavedGameMetadata game;
    std::vector<std::uint8_t> data;
};
std::optional<SlotWithData> slotWithDataOf(const nlohmann::json& body);
// The slots a commit of count slots wrote, in the order sent.
std::optional<std::vector<SavedGameMetadata>> writtenSlotsOf(const nlohmann::json& body, std::size_t count);

// A session handed out by a sign-in.
struct SessionReply {
    std::string token;
    std::string accountId;
    std::string displayName;
};
std::optional<SessionReply> sessionOf(const nlohmann::json& body);
// The signed-in account; loginName is "" for an account without a name.
struct AccountReply {
    std::string accountId;
    std::string displayName;
    std::string loginName;
};
std::optional<AccountReply> accountOf(const nlohmann::json& body);
// The player's standing on a board.
struct RankReply {
    std::int64_t score = 0;
    int rank = 0;
    int playerCount = 0;
};
std::optional<RankReply> rankOf(const nlohmann::json& body);
// The answer to a stage result post (200 kept, 409 as good held, 422 refused, else failed).
StageResultReply stageResultReplyOf(const Reply& reply);
// The list of the account's verified stage results; nullopt when any of it is malformed.
std::optional<VerifiedStageResults> stageResultsOf(const nlohmann::json& body);
std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text);
SavedGameRequestStatus statusOf(const Reply& reply);
// What a refusal's body says: its message ("" when it gives none that can be shown), and whether it
// asks for a fresh sign-in before the change it refused. A field of another type says nothing.
struct Refusal {
    std::string message;
    bool reauthenticate = false;
};
Refusal refusalOf(const nlohmann::json& body);
// The account screen's messages for what the server refused.
std::string accountMessage(const Reply& reply);
std::string withoutTrailingSlash(std::string url);

}  // namespace services
