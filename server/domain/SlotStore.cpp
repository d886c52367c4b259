#include "server/domain/SlotStore.h"

#include <pqxx/pqxx>

#include <regex>

#include "server/support/ApiError.h"
#include "server/storage/Database.h"
#include "server/storage/LoopEngines.h"

namespace server {

namespace {

// The columns of a slot as every statement below returns them.
#define LUMEN_SLOT_COLUMNS "name, version, data, description, played_ms, (extract(epoch FROM modified_at) * 1000)::bigint"

SlotRecord recordOf(const pqxx::row& row, bool withData) {
    SlotRecord record;
    record.name = row[0].as<std::string>();
    record.version = row[1].as<std::int64_t>();
    if (withData) {
        const pqxx::binarystring bytes(row[2]);
        record.data.assign(bytes.begin(), bytes.end());
    }
    record.description = row[3].as<std::string>();
    record.playedMs = row[4].as<std::int64_t>();
    record.modifiedMs = row[5].as<std::int64_t>();
    return record;
}

// One commit at a time per account: the slot count checked after the writes cannot race another commit.
const PgQuery kLockAccount{"slot_lock_account", "SELECT 1 FROM accounts WHERE id = $1 FOR UPDATE", 1};
const PgQuery kUpdateSlot{"slot_update",
                          "UPDATE slots SET version = version + 1, data = $4, description = $5, played_ms = $6,"
                          " modified_at = now() WHERE account_id = $1 AND name = $2 AND version = $3"
                          " RETURNING " LUMEN_SLOT_COLUMNS,
                          6, 1U << 3};
const PgQuery kCountSlots{"slot_count", "SELECT count(*) FROM slots WHERE account_id = $1", 1};
const PgQuery kInsertSlot{"slot_insert",
                          "INSERT INTO slots (account_id, name, version, data, description, played_ms)"
                          " VALUES ($1, $2, 1, $3, $4, $5) ON CONFLICT (account_id, name) DO NOTHING"
                          " RETURNING " LUMEN_SLOT_COLUMNS,
                          5, 1U << 2};
const PgQuery kListSlots{"slot_list", "SELECT " LUMEN_SLOT_COLUMNS " FROM slots WHERE account_id = $1 ORDER BY name",
                         1};
const PgQuery kReadSlot{"slot_read", "SELECT " LUMEN_SLOT_COLUMNS " FROM slots WHERE account_id = $1 AND name = $2",
                        2};

// A row of LUMEN_SLOT_COLUMNS as returned to a pipeline, without the data.
SlotRecord recordOf(const PgRows& rows, int row) {
    SlotRecord record;
    record.name = rows.text(row, 0);
    record.version = rows.integer(row, 1);
    record.description = rows.text(row, 3);
    record.playedMs = rows.integer(row, 4);
    record.modifiedMs = rows.integer(row, 5);
    return record;
}

pqxx::binarystring bytesParam(const std::vector<std::uint8_t>& data) {
    return pqxx::binarystring(data.data(), data.size());
}

}  // namespace

bool SlotStore::validName(const std::string& name) {
    static const std::regex pattern("[A-Za-z0-9._-]{1,100}");
    return std::regex_match(name, pattern);
}

std::vector<SlotRecord> SlotStore::list(std::int64_t accountId) {
    return pool_.with([&](pqxx::connection& connection) {
        pqxx::nontransaction work(connection);
        const auto rows = work.exec_params(kListSlots.sql, accountId);
        std::vector<SlotRecord> records;
        for (const auto& row : rows) records.push_back(recordOf(row, false));
        return records;
    });
}

std::optional<SlotRecord> SlotStore::read(std::int64_t accountId, const std::string& name) {
    return pool_.with([&](pqxx::connection& connection) -> std::optional<SlotRecord> {
        pqxx::nontransaction work(connection);
        const auto rows = work.exec_params(kReadSlot.sql, accountId, name);
        if (rows.empty()) return std::nullopt;
        return recordOf(rows[0], true);
    });
}

SlotCommit SlotStore::commitInTransaction(std::int64_t accountId, const std::vector<SlotWrite>& writes) {
    SlotCommit result = pool_.with([&](pqxx::connection& connection) {
        SlotCommit attempt;
        pqxx::work work(connection);
        if (work.exec_params(kLockAccount.sql, accountId).empty())
            throw ApiError(401, "the account no longer exists");
        std::vector<std::string> conflicted;
        for (const SlotWrite& write : writes) {
            const auto rows =
                write.baseVersion == 0
                    ? work.exec_params(kInsertSlot.sql, accountId, write.name, bytesParam(write.data),
                                       write.description, write.playedMs)
                    : work.exec_params(kUpdateSlot.sql, accountId, write.name, write.baseVersion, bytesParam(write.data),
                                       write.description, write.playedMs);
            if (rows.empty()) {
                conflicted.push_back(write.name);
            } else {
                attempt.written.push_back(recordOf(rows[0], false));
            }
        }
        if (!conflicted.empty()) {
            work.abort();
            return SlotCommit{false, {}, {}};
        }
        const auto count = work.exec_params1(kCountSlots.sql, accountId);
        if (count[0].as<int>() > kMaxSlots)
            throw ApiError(422, "an account holds at most " + std::to_string(kMaxSlots) + " slots");
        work.commit();
        attempt.committed = true;
        return attempt;
    });
    if (result.committed) return result;
    // The server's copies, read after the refused transaction has ended.
    for (const SlotWrite& write : writes) {
        std::optional<SlotRecord> stored = read(accountId, write.name);
        const std::int64_t version = stored ? stored->version : 0;
        if (version == write.baseVersion) continue;
        if (!stored) {
            stored = SlotRecord{};
            stored->name = write.name;
        }
        result.conflicts.push_back(*stored);
    }
    if (result.conflicts.empty()) throw ApiError(409, "the slots changed during the write: read them and retry");
    return result;
}

std::vector<const PgQuery*> SlotStore::loopQueries() { return {&kLockAccount, &kUpdateSlot, &kCountSlots}; }

awaitable<SlotCommit> SlotStore::commit(LoopEngines& engines, std::int64_t accountId,
                                              std::vector<SlotWrite> writes) {
    if (writes.size() == 1 && writes.front().baseVersion > 0) {
        const SlotWrite& write = writes.front();
        const std::string id = std::to_string(accountId);
        // A rewrite cannot add a slot, so its count needs no check before the commit.
        std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
        statements.push_back({&kLockAccount, {id}});
        statements.push_back({&kUpdateSlot,
                              {id, write.name, std::to_string(write.baseVersion),
                               std::string(write.data.begin(), write.data.end()), write.description,
                               std::to_string(write.playedMs)}});
        statements.push_back({&kCountSlots, {id}});
        std::optional<std::vector<PgRows>> rows;
        try {
            rows = co_await engines.postgres.run(std::move(statements));
        } catch (const PgStatementError& e) {
            if (!e.lockTimedOut()) throw;  // a slot held for long (a set being written): wait for it below
        }
        if (rows && !(*rows)[0].empty() && !(*rows)[1].empty()) co_return SlotCommit{true, {recordOf((*rows)[1], 0)}, {}};
    }
    auto blocking = [&] { return commitInTransaction(accountId, writes); };
    SlotCommit committed = co_await offload(engines.blocking, blocking);
    co_return committed;
}

}  // namespace server
