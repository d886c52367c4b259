#include "services/LocalAccountStore.h"

#include <sys/stat.h>

#include <sqlite3.h>

#include <filesystem>
#include <random>

namespace services {

namespace {

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("account database: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int k, const std::string& text) {
        check(sqlite3_bind_text(stmt_, k, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int k, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, k, value));
        return *this;
    }
    Statement& bindBlob(int k, const std::vector<std::uint8_t>& data) {
        // An empty blob still binds as a blob (not NULL): the column is NOT NULL.
        static const std::uint8_t kEmpty = 0;
        check(sqlite3_bind_blob(stmt_, k, data.empty() ? &kEmpty : data.data(), static_cast<int>(data.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(std::string("account database: ") + sqlite3_errmsg(db_));
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const {
        const auto* p = sqlite3_column_text(stmt_, col);
        return p == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(p),
                                          static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
    }
    std::vector<std::uint8_t> blob(int col) const {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
        const int n = sqlite3_column_bytes(stmt_, col);
        return p == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(p, p + n);
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw StoreError(std::string("account database: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when the scope is left by an exception.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { run("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        run("COMMIT");
        done_ = true;
    }

private:
    void run(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error != nullptr ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError("account database: " + message);
        }
    }
    sqlite3* db_;
    bool done_ = false;
};

std::string freshPlayerId() {
    std::random_device device;
    std::uniform_int_distribution<int> nibble(0, 15);
    std::string id = "local-";
    for (int k = 0; k < 16; ++k) id += "0123456789abcdef"[nibble(device)];
    return id;
}

StoredSlot slotFrom(const Statement& row) {
    StoredSlot slot;
    slot.revision = row.integer(0);
    slot.name = row.text(1);
    slot.data = row.blob(2);
    slot.description = row.text(3);
    slot.playedMs = row.integer(4);
    slot.modifiedMs = row.integer(5);
    slot.device = row.text(6);
    return slot;
}

constexpr const char* kSlotColumns = "revision, name, data, description, played_ms, modified_ms, device";

}  // namespace

LocalAccountStore::LocalAccountStore(const std::string& path) : path_(path) {
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("account database " + path + ": " + message);
    }
    // The account is the player's own: owner only (SQLite gives its journals the same mode).
    ::chmod(path.c_str(), 0600);
    sqlite3_busy_timeout(db_, 2000);
    try {
        createSchema();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

LocalAccountStore::~LocalAccountStore() { sqlite3_close(db_); }

void LocalAccountStore::exec(const char* sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError("account database " + path_ + ": " + message);
    }
}

void LocalAccountStore::createSchema() {
    exec(
        "CREATE TABLE IF NOT EXISTS profile("
        "  id INTEGER PRIMARY KEY CHECK (id = 1),"
        "  player_id TEXT NOT NULL,"
        "  display_name TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS scores("
        "  board_id TEXT NOT NULL,"
        "  player_id TEXT NOT NULL,"
        "  display_name TEXT NOT NULL,"
        "  score INTEGER NOT NULL,"
        "  posted_ms INTEGER NOT NULL,"
        "  PRIMARY KEY (board_id, player_id));"
        "CREATE TABLE IF NOT EXISTS saved_games("
        "  revision INTEGER PRIMARY KEY AUTOINCREMENT,"
        "  name TEXT NOT NULL,"
        "  data BLOB NOT NULL,"
        "  description TEXT NOT NULL,"
        "  played_ms INTEGER NOT NULL,"
        "  modified_ms INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS saved_games_by_name ON saved_games(name);");
    // Stores made before devices were kept gain the column; their slots read as from no known device.
    bool hasDevice = false;
    {
        Statement columns(db_, "SELECT count(*) FROM pragma_table_info('saved_games') WHERE name = 'device'");
        columns.step();
        hasDevice = columns.integer(0) > 0;
    }
    if (!hasDevice) exec("ALTER TABLE saved_games ADD COLUMN device TEXT NOT NULL DEFAULT ''");
    exec("CREATE TABLE IF NOT EXISTS previous_games AS SELECT * FROM saved_games WHERE 0");
}

std::int64_t LocalAccountStore::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool LocalAccountStore::validSlotName(const std::string& name) {
    if (name.empty() || name.size() > kMaxSlotNameLength) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_' || c == '~';
        if (!ok) return false;
    }
    return true;
}

StoredProfile LocalAccountStore::signIn(const std::string& displayName) {
    Transaction tx(db_);
    StoredProfile profile;
    {
        Statement read(db_, "SELECT player_id FROM profile WHERE id = 1");
        profile.playerId = read.step() ? read.text(0) : freshPlayerId();
    }
    profile.displayName = displayName;
    Statement write(db_,
                    "INSERT INTO profile(id, player_id, display_name) VALUES (1, ?1, ?2) "
                    "ON CONFLICT(id) DO UPDATE SET display_name = excluded.display_name");
    write.bind(1, profile.playerId).bind(2, profile.displayName).step();
    tx.commit();
    return profile;
}

void LocalAccountStore::postScore(const std::string& boardId, const StoredProfile& player, std::int64_t score) {
    Statement write(
        db_,
        "INSERT INTO scores(board_id, player_id, display_name, score, posted_ms) VALUES (?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(board_id, player_id) DO UPDATE SET display_name = excluded.display_name, "
        "  score = excluded.score, posted_ms = excluded.posted_ms WHERE excluded.score > scores.score");
    write.bind(1, boardId).bind(2, player.playerId).bind(3, player.displayName).bind(4, score).bind(5, nowMs()).step();
}

std::vector<StoredScore> LocalAccountStore::topScores(const std::string& boardId, int limit) const {
    Statement read(db_,
                   "SELECT player_id, display_name, score FROM scores WHERE board_id = ?1 "
                   "ORDER BY score DESC, posted_ms ASC LIMIT ?2");
    read.bind(1, boardId).bind(2, static_cast<std::int64_t>(limit));
    std::vector<StoredScore> scores;
    while (read.step()) scores.push_back({read.text(0), read.text(1), read.integer(2)});
    return scores;
}

std::optional<StoredScore> LocalAccountStore::scoreOf(const std::string& boardId, const std::string& playerId) const {
    Statement read(db_, "SELECT player_id, display_name, score FROM scores WHERE board_id = ?1 AND player_id = ?2");
    read.bind(1, boardId).bind(2, playerId);
    if (!read.step()) return std::nullopt;
    return StoredScore{read.text(0), read.text(1), read.integer(2)};
}

int LocalAccountStore::rankOf(const std::string& boardId, std::int64_t score) const {
    Statement read(db_, "SELECT COUNT(*) FROM scores WHERE board_id = ?1 AND score > ?2");
    read.bind(1, boardId).bind(2, score);
    read.step();
    return static_cast<int>(read.integer(0)) + 1;
}

int LocalAccountStore::entryCount(const std::string& boardId) const {
    Statement read(db_, "SELECT COUNT(*) FROM scores WHERE board_id = ?1");
    read.bind(1, boardId);
    read.step();
    return static_cast<int>(read.integer(0));
}

StoredSlot LocalAccountStore::openSlot(const std::string& name) {
    Transaction tx(db_);
    StoredSlot winner;
    winner.name = name;
    {
        const std::string sql = std::string("SELECT ") + kSlotColumns +
                                " FROM saved_games WHERE name = ?1 ORDER BY played_ms DESC, revision DESC LIMIT 1";
        Statement read(db_, sql.c_str());
        read.bind(1, name);
        if (read.step()) winner = slotFrom(read);
    }
    if (winner.revision != 0) {
        Statement drop(db_, "DELETE FROM saved_games WHERE name = ?1 AND revision <> ?2");
        drop.bind(1, name).bind(2, winner.revision).step();
    }
    tx.commit();
    return winner;
}

StoredSlot LocalAccountStore::commitSlot(const std::string& name, std::int64_t baseRevision,
                                         const std::vector<std::uint8_t>& data, const std::string& description,
                                         std::int64_t playedMs) {
    return commitSlots({SlotWrite{name, baseRevision, data, description, playedMs, ""}}).front();
}

std::vector<StoredSlot> LocalAccountStore::previousSlots() const {
    const std::string sql = std::string("SELECT ") + kSlotColumns + " FROM previous_games ORDER BY name";
    Statement read(db_, sql.c_str());
    std::vector<StoredSlot> slots;
    while (read.step()) slots.push_back(slotFrom(read));
    return slots;
}

std::vector<StoredSlot> LocalAccountStore::commitSlots(const std::vector<SlotWrite>& writes, OverOther overOther,
                                                       Previous previous) {
    for (const SlotWrite& write : writes)
        if (write.data.size() > kMaxSlotBytes)
            throw StoreError("saved game " + write.name + " of " + std::to_string(write.data.size()) +
                             " bytes exceeds the limit of " + std::to_string(kMaxSlotBytes));
    Transaction tx(db_);
    if (overOther == OverOther::Refuse)
        for (const SlotWrite& write : writes) {
            // The base must be the slot's only version (none at all for base 0).
            Statement held(db_, "SELECT count(*), coalesce(sum(revision = ?2), 0) FROM saved_games WHERE name = ?1");
            held.bind(1, write.name).bind(2, write.baseRevision);
            held.step();
            const bool current =
                write.baseRevision == 0 ? held.integer(0) == 0 : held.integer(0) == 1 && held.integer(1) == 1;
            if (!current)
                throw SlotConflict("saved game " + write.name + " was written by another installation since version " +
                                   std::to_string(write.baseRevision));
        }
    exec("DELETE FROM previous_games");
    if (previous == Previous::Keep) exec("INSERT INTO previous_games SELECT * FROM saved_games");
    std::vector<StoredSlot> written;
    written.reserve(writes.size());
    for (const SlotWrite& write : writes) written.push_back(insertVersion(write));
    tx.commit();
    return written;
}

// Inside a transaction: the new version goes in and the one it replaces goes out.
StoredSlot LocalAccountStore::insertVersion(const SlotWrite& write) {
    StoredSlot slot;
    slot.name = write.name;
    slot.data = write.data;
    slot.description = write.description;
    slot.playedMs = write.playedMs;
    slot.modifiedMs = nowMs();
    slot.device = write.device;
    {
        Statement insert(db_,
                         "INSERT INTO saved_games(name, data, description, played_ms, modified_ms, device) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        insert.bind(1, slot.name).bindBlob(2, slot.data).bind(3, slot.description).bind(4, slot.playedMs);
        insert.bind(5, slot.modifiedMs).bind(6, slot.device).step();
        slot.revision = sqlite3_last_insert_rowid(db_);
    }
    if (write.baseRevision != 0) {
        Statement drop(db_, "DELETE FROM saved_games WHERE revision = ?1 AND name = ?2");
        drop.bind(1, write.baseRevision).bind(2, write.name).step();
    }
    return slot;
}

std::optional<StoredSlot> LocalAccountStore::readSlot(std::int64_t revision) const {
    const std::string sql = std::string("SELECT ") + kSlotColumns + " FROM saved_games WHERE revision = ?1";
    Statement read(db_, sql.c_str());
    read.bind(1, revision);
    if (!read.step()) return std::nullopt;
    return slotFrom(read);
}

int LocalAccountStore::versionCount(const std::string& name) const {
    Statement read(db_, "SELECT COUNT(*) FROM saved_games WHERE name = ?1");
    read.bind(1, name);
    read.step();
    return static_cast<int>(read.integer(0));
}

}  // namespace services
