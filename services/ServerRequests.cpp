#include "services/ServerRequests.h"

#include "persist/Base64.h"
#include "protocol/Keys.h"

namespace services {

using json = nlohmann::json;

json deviceSignInBody(const std::string& deviceId, const std::string& secret, const std::string& displayName) {
    // A list of pairs that start with a string becomes a JSON object, which is what these braces
    // rely on.
    json body = {{protocol::kDeviceId, deviceId}, {protocol::kDeviceSecret, secret}};
    if (!displayName.empty()) body[protocol::kDisplayName] = displayName;
    return body;
}

json passwordBody(const std::string& name, const std::string& password) {
    return {{protocol::kName, name}, {protocol::kPassword, password}};
}

json passwordSignInBody(const std::string& name, const std::string& password, const std::string& deviceId,
                        const std::string& deviceSecret) {
    json body = passwordBody(name, password);
    // Id and secret go together or not at all. The id is empty when the caller could not read the
    // device identity.
    if (!deviceId.empty()) {
        body[protocol::kDeviceId] = deviceId;
        body[protocol::kDeviceSecret] = deviceSecret;
    }
    return body;
}

json displayNameBody(const std::string& name) { return {{protocol::kDisplayName, name}}; }

json scoreBody(std::int64_t score) { return {{protocol::kScore, score}}; }

json stageResultBody(const StageResultClaim& claim) {
    // The set is wrapped in a string because a bare char would be written as a number: 'S' would
    // go out as 83.
    return {{protocol::kSet, std::string(1, claim.set)},
            {protocol::kStage, claim.stage},
            {protocol::kLine, claim.line},
            {protocol::kScore, claim.score},
            {protocol::kBeadsCleared, claim.beadsCleared}};
}

// A field the update leaves unset keeps the slot's present value, so an update with only a played
// time sends the old description again. The base version is the revision the game last saw, which
// lets the server notice that another installation wrote in between.
json slotWriteBody(const SlotCommit& commit) {
    const SavedGameMetadata& game = commit.game;
    const SavedGameMetadataUpdate& update = commit.update;
    return {{protocol::kName, game.filename},
            {protocol::kBaseVersion, game.revision},
            {protocol::kData, persist::encodeBase64(commit.data)},
            {protocol::kDescription, update.description.value_or(game.description)},
            {protocol::kPlayedMs, update.playedTime.value_or(game.totalTimePlayed).count()},
            {protocol::kDevice, update.device.value_or(game.device)}};
}

json slotSetBody(const std::vector<SlotCommit>& commits, bool replacing) {
    // Made an array from the start so that an empty set goes out as [] and not as null.
    json writes = json::array();
    for (const SlotCommit& commit : commits) writes.push_back(slotWriteBody(commit));
    return {{protocol::kSlots, writes}, {protocol::kReplace, replacing}};
}

}  // namespace services
