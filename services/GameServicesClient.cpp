#include "services/GameServicesClient.h"

#include <utility>

#include "services/LocalAccountStore.h"
#include "services/ServiceFaults.h"

namespace services {

SavedGameRequestStatus openRefusal(bool signedIn, bool savedGamesEnabled, const std::string& filename) {
    if (!signedIn) return SavedGameRequestStatus::AuthenticationError;
    if (!savedGamesEnabled || !LocalAccountStore::validSlotName(filename)) return SavedGameRequestStatus::BadInputError;
    if (ServiceFaults::consume(ServiceFault::Open)) return SavedGameRequestStatus::InternalError;
    return SavedGameRequestStatus::Success;
}

void GameServicesClient::commitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                                      std::vector<std::uint8_t> data, CommitCallback done) {
    commitUpdates({SlotCommit{game, update, std::move(data)}},
                  [done = std::move(done), game](SavedGameRequestStatus status, const std::vector<SavedGameMetadata>& written) {
                      done(status, written.empty() ? game : written.front());
                  });
}

}  // namespace services
