#pragma once
// The request bodies the game sends lumen-server, in the wire protocol's terms (protocol/).
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/GameServicesClient.h"

namespace services {

// The device's silent sign-in; an empty display name leaves the server to choose one.
nlohmann::json deviceSignInBody(const std::string& deviceId, const std::string& secret, const std::string& displayName);
// A sign-in with a name and password, and the credentials given to an account: the same fields.
nlohmann::json passwordBody(const std::string& name, const std::string& password);
// A password sign-in, with the installation's device (when it has one) so that the server knows
// it as one that signed in to the account before and never holds it back for others' guesses.
nlohmann::json passwordSignInBody(const std::string& name, const std::string& password, const std::string& deviceId,
                                  const std::string& deviceSecret);
nlohmann::json displayNameBody(const std::string& name);
nlohmann::json scoreBody(std::int64_t score);
nlohmann::json stageResultBody(const StageResultClaim& claim);
// One slot of a commit: its metadata with the update applied, and its data.
nlohmann::json slotWriteBody(const SlotCommit& commit);
// A set of slots written together; replacing keeps the set it replaces as the previous slots.
nlohmann::json slotSetBody(const std::vector<SlotCommit>& commits, bool replacing);

}  // namespace services
