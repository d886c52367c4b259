#include "services/ServerReplies.h"

#include <stdexcept>

#include "engine/Translation.h"
#include "persist/Base64.h"
#include "services/LocalAccountStore.h"
#include "services/ServiceTexts.h"

namespace services {

using json = nlohmann::json;



std::optional<std::int64_t> integerOf(const json& object, const char* key, std::int64_t min, std::int64_t max) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    const std::int64_t value = it->get<std::int64_t>();
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<std::string> textOf(const json& object, const char* key, std::size_t maxBytes) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    std::string text = it->get<std::string>();
    if (text.size() > maxBytes) return std::nullopt;
    return text;
}

std::optional<LeaderboardEntry> entryOf(const json& item) {
    const auto rank = integerOf(item, "rank", 1, std::numeric_limits<int>::max());
    const auto account = integerOf(item, "account_id", 1);
    const auto name = textOf(item, "display_name", kMaxDisplayNameBytes);
    const auto score = integerOf(item, "score");
    if (!rank || !account || !name || !score) return std::nullopt;
    return LeaderboardEntry{std::to_string(*account), *name, *score, formatGroupedScore(*score), static_cast<int>(*rank)};
}

// A page of the board API ("player_count", "entries"); nullopt when any of it is malformed.
std::optional<std::pair<int, std::vector<LeaderboardEntry>>> pageOf(const json& body) {
    const auto count = integerOf(body, "player_count", 0, std::numeric_limits<int>::max());
    const auto entries = body.is_object() ? body.find("entries") : body.end();
    if (!count || entries == body.end() || !entries->is_array()) return std::nullopt;
    std::vector<LeaderboardEntry> list;
    for (const json& item : *entries) {
        auto entry = entryOf(item);
        if (!entry) return std::nullopt;
        list.push_back(std::move(*entry));
    }
    return std::make_pair(static_cast<int>(*count), std::move(list));
}

// A slot of the slot API, without its data.
std::optional<SavedGameMetadata> slotOf(const json& item) {
    SavedGameMetadata game;
    const auto name = textOf(item, "name", 100);
    const auto version = integerOf(item, "version", 1);
    const auto played = integerOf(item, "played_ms");
    const auto modified = integerOf(item, "modified_ms");
    const auto description = textOf(item, "description", 1024);
    if (!name || !version || !played || !modified || !description) return std::nullopt;
    game.filename = *name;
    game.revision = *version;
    game.totalTimePlayed = std::chrono::milliseconds(*played);
    game.lastModifiedMs = *modified;
    game.description = *description;
    // Slots written before devices were kept have none.
    if (item.contains("device")) {
        const auto device = textOf(item, "device", 64);
        if (!device) return std::nullopt;
        game.device = *device;
    }
    return game;
}

std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text) {
    try {
        return decodeBase64(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

SavedGameRequestStatus statusOf(const Reply& reply) {
    if (reply.status == 0) return SavedGameRequestStatus::TimeoutError;
    if (reply.status == 401) return SavedGameRequestStatus::AuthenticationError;
    if (reply.status == 409) return SavedGameRequestStatus::ConflictError;
    if (reply.status == 429) return SavedGameRequestStatus::TooManyRequestsError;
    return SavedGameRequestStatus::InternalError;
}

// The account screen's messages for what the server refused.
std::string accountMessage(const Reply& reply) {
    switch (reply.status) {
        case 0: return N_("The server does not answer. Try again later.");
        case 400: return N_("A name is 3 to 32 of a-z, 0-9, '.', '_' and '-'; a password 8 to 128 characters.");
        case 401: return N_("Wrong name or password.");
        case 409: return N_("That name is taken. Choose another.");
        case 429: return N_("Too many tries. Wait a moment.");
        default: return N_("The server cannot do this now. Try again later.");
    }
}

SignInFailure failureOf(const Reply& reply) {
    SignInFailure failure;
    failure.retryAfter = reply.retryAfter;
    if (reply.status == 0)
        failure.problem = SignInProblem::Unreachable;
    else if (reply.status == 429)
        failure.problem = SignInProblem::TooManyTries;
    else if (reply.status >= 500)
        failure.problem = SignInProblem::Busy;
    else
        failure.problem = SignInProblem::Refused;
    return failure;
}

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
