#pragma once
// Saved games: a few named slots per account, each with a version that every write must name.
// A write whose base version is not the stored one is refused and answered with the server's
// copy; a set of writes is committed in one transaction, so a save is never half there.
// A replacing write (the player chose one copy over the other) keeps the slot set it replaces as
// the account's previous slots; the next ordinary write drops them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Bounds.h"
#include "server/support/AsioSupport.h"
#include "server/storage/PgPipeline.h"

namespace server {

struct LoopEngines;

struct SlotRecord {
    std::string name;
    std::int64_t version = 0;  // 0: never written
    std::vector<std::uint8_t> data;
    std::string description;
    std::int64_t playedMs = 0;
    std::int64_t modifiedMs = 0;
    std::string device;  // the device that wrote it; "" when unknown (written before devices were kept)
};

struct SlotWrite {
    std::string name;
    std::int64_t baseVersion = 0;  // the version it replaces; 0 for a slot not written yet
    std::vector<std::uint8_t> data;
    std::string description;
    std::int64_t playedMs = 0;
    std::string device;
};

struct SlotCommit {
    bool committed = false;
    std::vector<SlotRecord> written;    // when committed, without data, in the order given
    std::vector<SlotRecord> conflicts;  // when not, the server's copy of each slot in conflict
};

class SlotStore {
public:
    static constexpr int kMaxSlots = protocol::kMaxSlots;
    static constexpr std::size_t kMaxDataBytes = protocol::kMaxSlotData;
    static constexpr std::size_t kMaxDescriptionBytes = protocol::kMaxSlotDescription;
    static constexpr std::size_t kMaxDeviceBytes = protocol::kMaxSlotDevice;

    static awaitable<std::vector<SlotRecord>> list(PgPipeline& postgres,
                                                   std::int64_t accountId);  // without data, by name
    static awaitable<std::optional<SlotRecord>> read(PgPipeline& postgres, std::int64_t accountId, std::string name);
    // All writes or none. Throws ApiError 422 when the account would hold more than kMaxSlots. A
    // single rewrite of a slot runs in one batch on the loop's shared pipeline; what that cannot
    // settle (a new slot, a set, a conflict, an account gone, a row held) in a transaction on a
    // connection of its own.
    static awaitable<SlotCommit> commit(LoopEngines& engines, std::int64_t accountId, std::vector<SlotWrite> writes,
                                        bool replacing = false);
    // The slot set the last replacing write pushed aside (with data, by name); empty when none.
    static awaitable<std::vector<SlotRecord>> previous(PgPipeline& postgres, std::int64_t accountId);

    // Every statement the above run, for the connections to prepare.
    static std::vector<const PgQuery*> queries();

    static bool validName(const std::string& name);  // 1 to 100 of A-Z a-z 0-9 . _ -

private:
    static awaitable<SlotCommit> commitInTransaction(LoopEngines& engines, std::int64_t accountId,
                                                     const std::vector<SlotWrite>& writes, bool replacing);
};

}  // namespace server
