#pragma once
// The slots a client has opened, shared by both back ends: a commit or a read is accepted only
// for a slot opened by this player at the version it names, and a commit closes it. The server
// back end keeps the data the open brought; the local one reads it from its store.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/GameServicesClient.h"

namespace services {

class OpenedSlots {
public:
    void remember(const SavedGameMetadata& game, std::vector<std::uint8_t> data = {});
    // Success when the player is signed in, game is open at the version remembered and bytes fit.
    SavedGameRequestStatus commitStatus(bool signedIn, const SavedGameMetadata& game, std::size_t bytes) const;
    // The same check for a read; the data the open brought, when the check passes.
    SavedGameRequestStatus readStatus(bool signedIn, const SavedGameMetadata& game) const;
    const std::vector<std::uint8_t>& dataOf(const std::string& filename) const;
    void close(const std::string& filename) { slots_.erase(filename); }
    void clear() { slots_.clear(); }  // signed out, or another account signed in

private:
    struct Opened {
        std::int64_t revision = 0;
        std::vector<std::uint8_t> data;
    };
    bool isOpen(const SavedGameMetadata& game) const;

    std::map<std::string, Opened> slots_;
};

}  // namespace services
