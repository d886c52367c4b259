#pragma once
// The daily board's bodies as the game sends and reads them (protocol/Keys.h): every field of a
// reply is untrusted and checked for its type and bounds; a reply with any field out of place
// reads as nothing.
#include <optional>

#include <nlohmann/json.hpp>

#include "services/GameServicesClient.h"
#include "services/ServerReplies.h"

namespace services {

nlohmann::json dailyResultBody(const DailyResultClaim& claim);
DailyResultReply dailyResultReplyOf(const Reply& reply);
std::optional<DailyDayPage> dailyDayOf(const nlohmann::json& body);

}  // namespace services
