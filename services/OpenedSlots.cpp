#include "services/OpenedSlots.h"

#include "services/LocalAccountStore.h"

namespace services {

void OpenedSlots::remember(const SavedGameMetadata& game, std::vector<std::uint8_t> data) {
    slots_[game.filename] = Opened{game.revision, std::move(data)};
}

bool OpenedSlots::isOpen(const SavedGameMetadata& game) const {
    const auto open = slots_.find(game.filename);
    return game.isOpen && open != slots_.end() && open->second.revision == game.revision;
}

SavedGameRequestStatus OpenedSlots::commitStatus(bool signedIn, const SavedGameMetadata& game,
                                                 std::size_t bytes) const {
    if (!signedIn) return SavedGameRequestStatus::AuthenticationError;
    if (!isOpen(game) || bytes > LocalAccountStore::kMaxSlotBytes) return SavedGameRequestStatus::BadInputError;
    return SavedGameRequestStatus::Success;
}

SavedGameRequestStatus OpenedSlots::readStatus(bool signedIn, const SavedGameMetadata& game) const {
    if (!signedIn) return SavedGameRequestStatus::AuthenticationError;
    if (!isOpen(game)) return SavedGameRequestStatus::BadInputError;
    return SavedGameRequestStatus::Success;
}

const std::vector<std::uint8_t>& OpenedSlots::dataOf(const std::string& filename) const {
    static const std::vector<std::uint8_t> none;
    const auto open = slots_.find(filename);
    return open == slots_.end() ? none : open->second.data;
}

}  // namespace services
