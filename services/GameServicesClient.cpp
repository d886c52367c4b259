#include "services/GameServicesClient.h"

#include <utility>

#include "engine/Translation.h"
#include "services/LocalAccountStore.h"
#include "services/ServiceFaults.h"

namespace services {

const char* signInProblemText(SignInProblem problem) {
    switch (problem) {
        case SignInProblem::None: return "";
        case SignInProblem::Unreachable: return N_("The server cannot be reached. Check the connection.");
        case SignInProblem::TooManyTries: return N_("Too many tries. Wait a moment.");
        case SignInProblem::Busy: return N_("The server cannot do this now. Try again later.");
        case SignInProblem::Refused: return N_("The server refused the sign-in.");
    }
    return "";
}

SavedGameRequestStatus openRefusal(bool signedIn, bool savedGamesEnabled, const std::string& filename) {
    if (!signedIn) return SavedGameRequestStatus::AuthenticationError;
    if (!savedGamesEnabled || !LocalAccountStore::validSlotName(filename)) return SavedGameRequestStatus::BadInputError;
    if (ServiceFaults::consume(ServiceFault::Open)) return SavedGameRequestStatus::InternalError;
    return SavedGameRequestStatus::Success;
}

void GameServicesClient::commitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                                      std::vector<std::uint8_t> data, CommitCallback done) {
    commitUpdates(
        {SlotCommit{game, update, std::move(data)}},
        [done = std::move(done), game](SavedGameRequestStatus status, const std::vector<SavedGameMetadata>& written) {
            done(status, written.empty() ? game : written.front());
        });
}

}  // namespace services
