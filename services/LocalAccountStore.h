#pragma once
// The local game-services account, kept in a SQLite database: the player's profile, the scores of
// every leaderboard, and the saved-game slots with their data and metadata. Each write is one
// SQLite transaction, so an interrupted write leaves the previous state.
//
// A slot can hold several versions when two writers committed from the same version (two game
// processes on one account); opening a slot resolves that conflict.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace services {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A write whose base version another writer replaced first.
struct SlotConflict : StoreError {
    using StoreError::StoreError;
};

struct StoredProfile {
    std::string playerId;
    std::string displayName;
};

struct StoredScore {
    std::string playerId;
    std::string displayName;
    std::int64_t score = 0;
};

// A new version of one slot, replacing baseRevision.
struct SlotWrite {
    std::string name;
    std::int64_t baseRevision = 0;
    std::vector<std::uint8_t> data;
    std::string description;
    std::int64_t playedMs = 0;
    std::string device;
};

struct StoredSlot {
    std::int64_t revision = 0;  // 0: the slot has never been written
    std::string name;
    std::vector<std::uint8_t> data;
    std::string description;
    std::int64_t playedMs = 0;
    std::int64_t modifiedMs = 0;
    std::string device;  // "" when unknown (written before devices were kept)
};

class LocalAccountStore {
public:
    static constexpr std::size_t kMaxSlotBytes = 3 * 1024 * 1024;
    static constexpr std::size_t kMaxSlotNameLength = 100;

    // Opens (creating when missing) the database at path, and its folder. Throws StoreError.
    explicit LocalAccountStore(const std::string& path);
    ~LocalAccountStore();
    LocalAccountStore(const LocalAccountStore&) = delete;
    LocalAccountStore& operator=(const LocalAccountStore&) = delete;

    const std::string& path() const { return path_; }

    // The account's player, created on first use with a fresh id; the display name is updated.
    StoredProfile signIn(const std::string& displayName);

    // Keeps the better of the stored and the posted score of the player on the board.
    void postScore(const std::string& boardId, const StoredProfile& player, std::int64_t score);
    // The board's entries, best first (ties: earlier posts first), at most limit.
    std::vector<StoredScore> topScores(const std::string& boardId, int limit) const;
    std::optional<StoredScore> scoreOf(const std::string& boardId, const std::string& playerId) const;
    int rankOf(const std::string& boardId, std::int64_t score) const;  // 1 + players above
    int entryCount(const std::string& boardId) const;

    // Resolves the slot's versions in favour of the longest played time (ties: the latest write),
    // deleting the others, and returns the winner; revision 0 when the slot was never written.
    StoredSlot openSlot(const std::string& name);
    // Writes a new version replacing baseRevision (left alone when another writer replaced it
    // first, which leaves a conflict for the next open). Returns the new version.
    StoredSlot commitSlot(const std::string& name, std::int64_t baseRevision, const std::vector<std::uint8_t>& data,
                          const std::string& description, std::int64_t playedMs);
    // What a write does when its base is no longer the slot's only version (another writer came
    // first): keep both for the next open to resolve, or refuse the whole set with SlotConflict.
    enum class OverOther { KeepBoth, Refuse };
    // Writes every version in one transaction: all of them are stored, or (when one fails) none.
    // A replacing write (the player chose one copy over the other) keeps the slots it replaces as
    // the previous slots; any other write drops them.
    enum class Previous { Drop, Keep };
    std::vector<StoredSlot> commitSlots(const std::vector<SlotWrite>& writes, OverOther overOther = OverOther::KeepBoth,
                                        Previous previous = Previous::Drop);
    // The slots the last replacing write pushed aside, by name; empty after an ordinary write.
    std::vector<StoredSlot> previousSlots() const;
    // The stored version, or nullopt when it no longer exists.
    std::optional<StoredSlot> readSlot(std::int64_t revision) const;
    // Versions currently held for a slot (more than one while a conflict waits).
    int versionCount(const std::string& name) const;

    static bool validSlotName(const std::string& name);
    static std::int64_t nowMs();

private:
    void exec(const char* sql) const;
    void createSchema();
    StoredSlot insertVersion(const SlotWrite& write);

    std::string path_;
    sqlite3* db_ = nullptr;
};

}  // namespace services
