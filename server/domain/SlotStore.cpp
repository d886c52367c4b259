/*
 * Turns slot calls into batches of prepared PostgreSQL statements and maps the returned rows back
 * to records by column position. A lone ordinary rewrite is tried first as one batch on the shared
 * pipeline; everything else, and a rewrite that found no matching row, goes through a leased
 * transaction. Both paths begin with the account's row lock. A stale version raises no SQL error:
 * the write returns no row, and the code after each batch reads that as a conflict. Rows are found
 * by the place of their statement in the batch, so the order of the push_back calls matters.
 */
#include "server/domain/SlotStore.h"

#include <regex>

#include "protocol/Statuses.h"
#include "server/support/ApiError.h"
#include "server/storage/LoopEngines.h"

namespace server {

namespace {

// The columns of a slot as every statement below returns them.
#define LUMEN_SLOT_COLUMNS \
    "name, version, data, description, played_ms, (extract(epoch FROM modified_at) * 1000)::bigint, device"

// One commit at a time per account: the slot count checked after the writes cannot race another commit.
const PgQuery kLockAccount{"slot_lock_account", "SELECT 1 FROM accounts WHERE id = $1 FOR UPDATE", 1};
// The version in the WHERE clause is the whole concurrency check: a slot that has moved on, or
// does not exist, matches nothing and returns no row. Both statements built from this take the
// same seven parameters in the same order.
#define LUMEN_SLOT_UPDATE                                                                               \
    "UPDATE slots SET version = version + 1, data = $4, description = $5, played_ms = $6, device = $7," \
    " modified_at = now() WHERE account_id = $1 AND name = $2 AND version = $3"
// The bit set in the last argument lines up with the data parameter counted from zero: bit 3 for
// $4 here, bit 2 for $3 in kInsertSlot.
const PgQuery kUpdateSlot{"slot_update", LUMEN_SLOT_UPDATE " RETURNING " LUMEN_SLOT_COLUMNS, 7, 1U << 3};
// The single rewrite of the shared pipeline, which drops the previous slots in the same statement
// when (and only when) the rewrite is made.
const PgQuery kUpdateSlotDroppingPrevious{
    "slot_update_dropping_previous",
    "WITH written AS (" LUMEN_SLOT_UPDATE " RETURNING " LUMEN_SLOT_COLUMNS
    "),"
    " dropped AS (DELETE FROM previous_slots WHERE account_id = $1 AND EXISTS (SELECT 1 FROM written))"
    " SELECT * FROM written",
    7, 1U << 3};
const PgQuery kDropPrevious{"slot_drop_previous", "DELETE FROM previous_slots WHERE account_id = $1", 1};
// Copies the slots as they stand, so it has to run before the writes of its transaction; after
// them it would keep the new set instead of the replaced one.
const PgQuery kKeepPrevious{"slot_keep_previous",
                            "INSERT INTO previous_slots (account_id, name, version, data, description, played_ms,"
                            " modified_at, device) SELECT account_id, name, version, data, description, played_ms,"
                            " modified_at, device FROM slots WHERE account_id = $1",
                            1};
const PgQuery kListPrevious{"slot_list_previous",
                            "SELECT " LUMEN_SLOT_COLUMNS " FROM previous_slots WHERE account_id = $1 ORDER BY name", 1};
const PgQuery kCountSlots{"slot_count", "SELECT count(*) FROM slots WHERE account_id = $1", 1};
// A name already taken inserts nothing and returns no row, the same signal as a stale version in
// kUpdateSlot. Stored versions start at 1, which leaves 0 free to mean a slot not written yet.
const PgQuery kInsertSlot{"slot_insert",
                          "INSERT INTO slots (account_id, name, version, data, description, played_ms, device)"
                          " VALUES ($1, $2, 1, $3, $4, $5, $6) ON CONFLICT (account_id, name) DO NOTHING"
                          " RETURNING " LUMEN_SLOT_COLUMNS,
                          6, 1U << 2};
const PgQuery kListSlots{"slot_list", "SELECT " LUMEN_SLOT_COLUMNS " FROM slots WHERE account_id = $1 ORDER BY name",
                         1};
const PgQuery kReadSlot{"slot_read", "SELECT " LUMEN_SLOT_COLUMNS " FROM slots WHERE account_id = $1 AND name = $2", 2};

// A row of LUMEN_SLOT_COLUMNS.
SlotRecord recordOf(const PgRows& rows, int row, bool withData) {
    // The column numbers follow LUMEN_SLOT_COLUMNS; a column moved there must move here too.
    SlotRecord record;
    record.name = rows.text(row, 0);
    record.version = rows.integer(row, 1);
    // The statements return the data column either way; without withData the record's data just
    // stays empty.
    if (withData) record.data = rows.bytes(row, 2);
    record.description = rows.text(row, 3);
    record.playedMs = rows.integer(row, 4);
    record.modifiedMs = rows.integer(row, 5);
    record.device = rows.text(row, 6);
    return record;
}

// Built from the range rather than a C string, so zero bytes inside a save are kept.
std::string bytesOf(const std::vector<std::uint8_t>& data) { return {data.begin(), data.end()}; }

}  // namespace

bool SlotStore::validName(const std::string& name) {
    // Compiled once, on the first call. The closing hyphen in the brackets is a literal, and
    // regex_match needs the whole name to fit, so "slot-1" passes while "slot 1" and an empty name
    // do not.
    static const std::regex pattern("[A-Za-z0-9._-]{1," + std::to_string(protocol::kMaxSlotName) + "}");
    return std::regex_match(name, pattern);
}

awaitable<std::vector<SlotRecord>> SlotStore::list(PgPipeline& postgres, std::int64_t accountId) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kListSlots, {std::to_string(accountId)}});
    const std::vector<PgRows> rows = co_await postgres.run(std::move(statements));
    std::vector<SlotRecord> records;
    for (int row = 0; row < rows[0].size(); ++row) records.push_back(recordOf(rows[0], row, false));
    co_return records;
}

awaitable<std::optional<SlotRecord>> SlotStore::read(PgPipeline& postgres, std::int64_t accountId, std::string name) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kReadSlot, {std::to_string(accountId), name}});
    const std::vector<PgRows> rows = co_await postgres.run(std::move(statements));
    if (rows[0].empty()) co_return std::nullopt;
    co_return recordOf(rows[0], 0, true);
}

// On a connection of its own: the account's row is locked, the writes made, the slots counted,
// then all committed, or rolled back on a conflict or a count above the cap.
awaitable<SlotCommit> SlotStore::commitInTransaction(LoopEngines& engines, std::int64_t accountId,
                                                     const std::vector<SlotWrite>& writes, bool replacing) {
    const std::string id = std::to_string(accountId);
    // The statements before the writes, whose rows the checks below skip.
    std::vector<PgStatement> statements = {{&kLockAccount, {id}}, {&kDropPrevious, {id}}};
    // After the drop and before the writes: the older previous set goes first, then the current
    // one takes its place.
    if (replacing) statements.push_back({&kKeepPrevious, {id}});
    // Either 2 or 3. A replacing commit of two writes has lock 0, drop 1, keep 2, writes 3 and 4,
    // count 5, so write i has its rows at i + 3.
    const std::size_t firstWrite = statements.size();
    for (const SlotWrite& write : writes) {
        if (write.baseVersion == 0) {
            statements.push_back({&kInsertSlot,
                                  {id, write.name, bytesOf(write.data), write.description,
                                   std::to_string(write.playedMs), write.device}});
        } else {
            statements.push_back({&kUpdateSlot,
                                  {id, write.name, std::to_string(write.baseVersion), bytesOf(write.data),
                                   write.description, std::to_string(write.playedMs), write.device}});
        }
    }
    // Last in the batch, so the count includes the slots just inserted and is found with
    // rows.back().
    statements.push_back({&kCountSlots, {id}});
    SlotCommit result;
    {
        // The inner scope ends the lease before the reads below, which go through the shared
        // pipeline instead.
        auto lease = co_await engines.transactions.take();
        const std::vector<PgRows> rows = co_await lease.begin(std::move(statements));
        // The lock statement selects the account's own row, so no row means no account. The throw
        // leaves before any commit.
        if (rows.front().empty()) throw ApiError(protocol::kUnauthorized, "the account no longer exists");
        bool conflicted = false;
        // Runs through every write even after a conflict; what it gathers in result.written is
        // thrown away if the set is refused.
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const PgRows& written = rows[i + firstWrite];
            if (written.empty()) {
                conflicted = true;
            } else {
                result.written.push_back(recordOf(written, 0, false));
            }
        }
        // Looked at only without a conflict, so a set that both conflicts and exceeds the cap is
        // answered with the conflict.
        if (!conflicted && rows.back().integer(0, 0) > kMaxSlots)
            throw ApiError(protocol::kUnprocessable,
                           "an account holds at most " + std::to_string(kMaxSlots) + " slots");
        if (!conflicted) {
            // The flag is set after the commit has returned; if the commit throws, the caller
            // never sees a result marked committed.
            co_await lease.commit();
            result.committed = true;
            co_return result;
        }
        co_await lease.rollback();
    }
    // The server's copies, read after the refused transaction has ended.
    result.written.clear();
    for (const SlotWrite& write : writes) {
        std::optional<SlotRecord> stored = co_await read(engines.postgres, accountId, write.name);
        const std::int64_t version = stored ? stored->version : 0;
        // Only slots whose version differs are reported. With base 3 and stored 5 the slot is a
        // conflict; with base 3 and stored 3 it was refused only because another write of the set
        // failed.
        if (version == write.baseVersion) continue;
        // The slot was written against a version but is gone: the answer is a record with its name
        // and version 0, so the caller can tell absence from a newer copy.
        if (!stored) {
            stored = SlotRecord{};
            stored->name = write.name;
        }
        result.conflicts.push_back(*stored);
    }
    // These reads run without the account lock, so another commit may have changed the slots since
    // the refusal. A set naming one new slot twice also ends here: the second insert finds the
    // first one's row, the rollback removes it, and both writes then match version 0.
    if (result.conflicts.empty())
        throw ApiError(protocol::kConflict, "the slots changed during the write: read them and retry");
    co_return result;
}

// A statement added above has to be listed here as well.
std::vector<const PgQuery*> SlotStore::queries() {
    return {&kLockAccount,  &kUpdateSlot,   &kUpdateSlotDroppingPrevious,
            &kDropPrevious, &kKeepPrevious, &kListPrevious,
            &kCountSlots,   &kInsertSlot,   &kListSlots,
            &kReadSlot};
}

awaitable<std::vector<SlotRecord>> SlotStore::previous(PgPipeline& postgres, std::int64_t accountId) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kListPrevious, {std::to_string(accountId)}});
    const std::vector<PgRows> rows = co_await postgres.run(std::move(statements));
    std::vector<SlotRecord> records;
    for (int row = 0; row < rows[0].size(); ++row) records.push_back(recordOf(rows[0], row, true));
    co_return records;
}

// The writes are taken by value, so this coroutine's frame owns them while commitInTransaction,
// which holds only a reference, is awaited.
awaitable<SlotCommit> SlotStore::commit(LoopEngines& engines, std::int64_t accountId, std::vector<SlotWrite> writes,
                                        bool replacing) {
    // A replacing commit must copy the old set first and a base version of 0 is an insert, so
    // neither fits the single-statement rewrite.
    if (!replacing && writes.size() == 1 && writes.front().baseVersion > 0) {
        const SlotWrite& write = writes.front();
        const std::string id = std::to_string(accountId);
        // A rewrite cannot add a slot, so its count needs no check before the commit.
        std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
        statements.push_back({&kLockAccount, {id}});
        statements.push_back({&kUpdateSlotDroppingPrevious,
                              {id, write.name, std::to_string(write.baseVersion), bytesOf(write.data),
                               write.description, std::to_string(write.playedMs), write.device}});
        statements.push_back({&kCountSlots, {id}});
        // Stays empty when the batch ended in a lock timeout, which the test below treats like a
        // rewrite that did not happen.
        std::optional<std::vector<PgRows>> rows;
        try {
            rows = co_await engines.postgres.run(std::move(statements));
        } catch (const PgStatementError& e) {
            if (!e.lockTimedOut()) throw;  // a slot held for long (a set being written): wait for it below
        }
        // Needs both the account's row and the rewritten slot. If the rewrite matched nothing, its
        // statement dropped no previous slots either, so the transaction below starts from
        // unchanged data and works out the conflict.
        if (rows && !(*rows)[0].empty() && !(*rows)[1].empty())
            co_return SlotCommit{true, {recordOf((*rows)[1], 0, false)}, {}};
    }
    SlotCommit committed = co_await commitInTransaction(engines, accountId, writes, replacing);
    co_return committed;
}

}  // namespace server
