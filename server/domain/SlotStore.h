#pragma once
// Saved games: a few named slots per account, each with a version that every write must name.
// A write whose base version is not the stored one is refused and answered with the server's
// copy; a set of writes is committed in one transaction, so a save is never half there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/support/AsioSupport.h"
#include "server/storage/PgPipeline.h"

namespace server {

class ConnectionPool;
struct LoopEngines;

struct SlotRecord {
    std::string name;
    std::int64_t version = 0;  // 0: never written
    std::vector<std::uint8_t> data;
    std::string description;
    std::int64_t playedMs = 0;
    std::int64_t modifiedMs = 0;
};

struct SlotWrite {
    std::string name;
    std::int64_t baseVersion = 0;  // the version it replaces; 0 for a slot not written yet
    std::vector<std::uint8_t> data;
    std::string description;
    std::int64_t playedMs = 0;
};

struct SlotCommit {
    bool committed = false;
    std::vector<SlotRecord> written;    // when committed, without data, in the order given
    std::vector<SlotRecord> conflicts;  // when not, the server's copy of each slot in conflict
};

class SlotStore {
public:
    static constexpr int kMaxSlots = 4;
    static constexpr std::size_t kMaxDataBytes = 256 * 1024;
    static constexpr std::size_t kMaxDescriptionBytes = 256;

    explicit SlotStore(ConnectionPool& pool) : pool_(pool) {}

    std::vector<SlotRecord> list(std::int64_t accountId);  // without data, by name
    std::optional<SlotRecord> read(std::int64_t accountId, const std::string& name);
    // All writes or none. Throws ApiError 422 when the account would hold more than kMaxSlots. A
    // single rewrite of a slot runs in one pipelined transaction on the loop; what that cannot
    // settle (a new slot, a set, a conflict, an account gone) in a transaction on the blocking threads.
    awaitable<SlotCommit> commit(LoopEngines& engines, std::int64_t accountId, std::vector<SlotWrite> writes);

    // The statements a loop's PostgreSQL pipeline prepares for the above.
    static std::vector<const PgQuery*> loopQueries();

    static bool validName(const std::string& name);  // 1 to 100 of A-Z a-z 0-9 . _ -

private:
    SlotCommit commitInTransaction(std::int64_t accountId, const std::vector<SlotWrite>& writes);

    ConnectionPool& pool_;
};

}  // namespace server
