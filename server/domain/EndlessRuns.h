#pragma once
// Endless runs proved by their moves. A run that will be posted starts from a seed the server
// issues with a run token (stored, single use, expiring); the game draws the run's start board and
// refills from it (rules/EndlessRun.h), and posts the moves under the token when the run ends. The
// server replays them on the seed's board, and the endless board holds each player's best
// verified run. A run played without a token is the player's local best only.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "server/domain/Leaderboards.h"
#include "server/storage/PgPipeline.h"
#include "server/support/AsioSupport.h"

namespace server {

struct LoopEngines;
class Metrics;

struct IssuedRun {
    std::string token;
    std::uint64_t seed = 0;
    std::int64_t expiresAtMs = 0;
};

struct EndlessRunPosted {
    std::int64_t score = 0;  // the run's verified score
    PostedScore board;       // the player's best on the endless board after it
};

struct EndlessClaim {
    std::string token;
    std::string moves;  // as rules/EndlessRun.h writes them
    std::int64_t score = 0;
};

class EndlessRuns {
public:
    // How long a run may be played before its post is refused.
    static constexpr std::chrono::hours kRunLifetime{24};
    // The reasons of a refused run, as /metrics counts them.
    static constexpr const char* kReasons[] = {"malformed",  "too_long",    "unknown_run",
                                               "reused_run", "expired_run", "impossible_move",
                                               "bad_refill", "after_end",   "wrong_claim"};

    EndlessRuns(Leaderboards& boards, Metrics& metrics);

    // A new run of the player's: a token and a seed below 2^53. Throws ApiError 404 when no board
    // takes verified endless runs.
    awaitable<IssuedRun> issue(LoopEngines& engines, std::int64_t accountId);
    // Uses the run's token (whatever the outcome), replays the moves on the blocking threads and
    // raises the endless board by the verified score. A refusal is ApiError 422 with its reason,
    // counted in /metrics.
    awaitable<EndlessRunPosted> post(LoopEngines& engines, std::int64_t accountId, EndlessClaim claim);

    // The replay alone: the verified score, or ApiError 422 for moves that do not prove the claim.
    static std::int64_t verify(std::uint64_t seed, const EndlessClaim& claim);

    static std::vector<const PgQuery*> queries();

private:
    const std::string& board() const;
    [[noreturn]] void refuse(const char* reason, const std::string& message);

    Leaderboards& boards_;
    Metrics& metrics_;
};

}  // namespace server
