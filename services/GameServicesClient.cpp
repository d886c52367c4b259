#include "services/GameServicesClient.h"

#include <utility>

namespace services {

void GameServicesClient::commitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                                      std::vector<std::uint8_t> data, CommitCallback done) {
    commitUpdates({SlotCommit{game, update, std::move(data)}},
                  [done = std::move(done), game](SavedGameRequestStatus status, const std::vector<SavedGameMetadata>& written) {
                      done(status, written.empty() ? game : written.front());
                  });
}

}  // namespace services
