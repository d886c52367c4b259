#pragma once
// Stage results proved by their line of play. A post names the stage, the line (rules/PlayLine.h)
// and the result it claims; the server replays the line on the stage's own board, and keeps the
// result only when the replay reaches exactly the claim. Each player's best verified result per
// stage is stored, and the set's star board holds the sum of the player's verified stars.
#include <cstdint>
#include <string>
#include <vector>

#include "rules/PlayLine.h"
#include "server/storage/PgPipeline.h"
#include "server/support/AsioSupport.h"

namespace server {

struct LoopEngines;
class Leaderboards;
class Metrics;
class StageBook;

struct StageClaim {
    char set = 'S';    // 'S' or 'B'
    int stage = 0;     // zero-based index in its set
    std::string line;  // the presses, as rules/PlayLine.h writes them
    int score = 0;     // the claimed result
    int beadsCleared = 0;
};

// What the replay found: the result and its stars by the stage's thresholds.
struct VerifiedResult {
    int score = 0;
    int beadsCleared = 0;
    int stars = 0;
};

struct StageResultPosted {
    bool improved = false;       // the result beat the player's verified best of the stage
    VerifiedResult best;         // the player's verified best of the stage, after the post
    std::int64_t starTotal = 0;  // the player's verified stars of the set
};

struct StoredStageResult {
    char set = 'S';
    int stage = 0;
    VerifiedResult result;
};

// Replays a line on a start layout: the replay, or ApiError 422 (with "reason") for a line that is
// malformed, too long for the board (checked before any press is played), or holds a press that is
// not a move; and 422 "wrong_claim" when it does not reach the claimed score and beads.
rules::PlayLineReplay replayClaim(const std::string& layout, const std::string& line, int score, int beadsCleared);

class StageResults {
public:
    // Why a claim was refused: the label counted in /metrics, and the message of the 422.
    static constexpr const char* kReasons[] = {"malformed",       "too_long",  "unknown_stage",
                                               "impossible_move", "after_end", "wrong_claim"};

    StageResults(const StageBook& book, Leaderboards& boards, Metrics& metrics);

    // The replay alone: the verified result, or ApiError 422 (with "reason") for a claim the line
    // does not prove. The line's length is checked against the board before any press is played.
    static VerifiedResult verify(const StageBook& book, const StageClaim& claim);

    // Replays on the blocking threads, then keeps the result when it beats the stored best and
    // raises the set's star board. A refusal is counted in /metrics by its reason.
    awaitable<StageResultPosted> post(LoopEngines& engines, std::int64_t accountId, StageClaim claim);
    // The player's verified results, every set.
    awaitable<std::vector<StoredStageResult>> list(LoopEngines& engines, std::int64_t accountId);

    static std::vector<const PgQuery*> queries();

private:
    const std::string& boardOf(char set) const;

    const StageBook& book_;
    Leaderboards& boards_;
    Metrics& metrics_;
};

}  // namespace server
