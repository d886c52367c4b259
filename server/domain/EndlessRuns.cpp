/*
 * Issues runs and settles their posts. Issuing stores a random token with a random seed; posting
 * marks the token used in one UPDATE, takes the seed from that row, replays the claimed moves off
 * the loop and, when they prove the score, stores them and raises the endless board. The row in
 * endless_runs is the only state between the two calls, so any process on the same database can
 * take the post.
 */
#include "server/domain/EndlessRuns.h"

#include <variant>

#include "protocol/Keys.h"
#include "protocol/Statuses.h"
#include "rules/EndlessRun.h"
#include "server/storage/LoopEngines.h"
#include "server/support/ApiError.h"
#include "server/support/Crypto.h"
#include "server/support/Metrics.h"

namespace server {

namespace {

using rules::EndlessReplay;

// Keeps the low 53 bits, so a seed fits a signed bigint column and is held exactly by a double.
constexpr std::uint64_t kSeedMask = (std::uint64_t{1} << 53) - 1;

// A new run; the player's runs that expired a week ago go with it.
const PgQuery kIssueRun{"endless_run_issue",
                        "INSERT INTO endless_runs (token, account_id, seed, expires_at)"
                        " VALUES ($1, $2, $3, now() + make_interval(secs => $4))"
                        " RETURNING (extract(epoch FROM expires_at) * 1000)::bigint",
                        4};
// Expired rows stay for a week so that a late post is still told its run expired or was reused,
// not that it is unknown.
const PgQuery kDropOldRuns{"endless_run_drop_old",
                           "DELETE FROM endless_runs WHERE account_id = $1 AND expires_at < now() - interval '7 days'",
                           1};
// Using a token: only the player's own, once, before it expires.
const PgQuery kUseRun{"endless_run_use",
                      "UPDATE endless_runs SET used_at = now() WHERE token = $1 AND account_id = $2"
                      " AND used_at IS NULL AND expires_at > now() RETURNING seed",
                      2};
// Sent right after kUseRun and read only when that returned no row, to tell why. After a
// successful use it would show the run as used.
const PgQuery kRunState{"endless_run_state",
                        "SELECT used_at IS NOT NULL, expires_at <= now() FROM endless_runs"
                        " WHERE token = $1 AND account_id = $2",
                        2};
const PgQuery kKeepRun{"endless_run_keep", "UPDATE endless_runs SET score = $2, moves = $3 WHERE token = $1", 3};

}  // namespace

EndlessRuns::EndlessRuns(Leaderboards& boards, Metrics& metrics) : boards_(boards), metrics_(metrics) {}

std::vector<const PgQuery*> EndlessRuns::queries() {
    return {&kIssueRun, &kDropOldRuns, &kUseRun, &kRunState, &kKeepRun};
}

const std::string& EndlessRuns::board() const {
    const BoardDefinition* board = boards_.runBoard();
    if (board == nullptr) throw ApiError(protocol::kNotFound, "no leaderboard holds verified endless runs");
    return board->id;
}

// Counts and throws in one step. verify is static and has no metrics, so post counts its refusals
// separately.
void EndlessRuns::refuse(const char* reason, const std::string& message) {
    metrics_.countRefusedRun(reason);
    throw ApiError(protocol::kUnprocessable, message, {{protocol::kReason, reason}});
}

// The board is looked up first and only for its 404: no token is stored when no board could take
// the run.
awaitable<IssuedRun> EndlessRuns::issue(LoopEngines& engines, std::int64_t accountId) {
    (void)board();
    IssuedRun run;
    run.token = randomToken();
    // The seed comes from a second random token, so the run token says nothing about it. Fourteen
    // hex digits are 56 bits, which fit the 64-bit parse before the mask cuts them to 53.
    run.seed = std::stoull(randomToken().substr(0, 14), nullptr, 16) & kSeedMask;
    const std::string account = std::to_string(accountId);
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kDropOldRuns, {account}});
    statements.push_back(
        {&kIssueRun,
         {run.token, account, std::to_string(run.seed), std::to_string(std::chrono::seconds(kRunLifetime).count())}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    // Row set 0 belongs to the DELETE; the expiry is returned by the INSERT, the second statement.
    run.expiresAtMs = rows[1].integer(0, 0);
    co_return run;
}

// The checks go from cheap to costly: the text's length before it is decoded, its form before the
// replay, the score last. Each failure throws with its own reason.
std::int64_t EndlessRuns::verify(std::uint64_t seed, const EndlessClaim& claim) {
    const auto fail = [](const char* reason, const std::string& message) {
        return ApiError(protocol::kUnprocessable, message, {{protocol::kReason, reason}});
    };
    if (claim.moves.size() > rules::kMaxEndlessText)
        throw fail("too_long", "a run holds at most " + std::to_string(rules::kMaxEndlessMoves) + " moves");
    const auto moves = rules::decodeEndlessMoves(claim.moves);
    if (!moves) throw fail("malformed", "a run is four digits per move: the pressed cell and the refilled cells");
    const EndlessReplay replay = rules::replayEndlessRun(seed, *moves);
    // faultAt counts from 0 and the message from 1: a fault at index 0 reads "move 1". The text is
    // built even without a fault, but used only with one.
    const std::string at = "move " + std::to_string(replay.faultAt + 1);
    switch (replay.fault) {
        case EndlessReplay::Fault::None: break;
        case EndlessReplay::Fault::TooLong: throw fail("too_long", "the run has more moves than its beads can give");
        case EndlessReplay::Fault::AfterEnd: throw fail("after_end", at + " comes after the end of the board");
        case EndlessReplay::Fault::TooManyFills:
            throw fail("bad_refill", at + " is not the run's refill: " + rules::faultText(replay.fault));
        case EndlessReplay::Fault::EmptyCell:
        case EndlessReplay::Fault::LoneBead:
            throw fail("impossible_move", at + " is not a move: " + rules::faultText(replay.fault));
    }
    // The claim must be equal to the replayed score; one that is too low is refused as well.
    if (replay.score != claim.score)
        throw fail("wrong_claim", "the run reaches " + std::to_string(replay.score) + " points, not the score claimed");
    return replay.score;
}

// The order is use the token, replay, store the run, raise the board. Looking up the board comes
// before all of it, so a missing board costs the player no token.
awaitable<EndlessRunPosted> EndlessRuns::post(LoopEngines& engines, std::int64_t accountId, EndlessClaim claim) {
    const std::string boardId = board();
    const std::string account = std::to_string(accountId);
    // The token is used first, so a run refused below cannot be tried again under it.
    std::vector<PgStatement> use;  // named, not a temporary (AsioSupport.h)
    use.push_back({&kUseRun, {claim.token, account}});
    use.push_back({&kRunState, {claim.token, account}});
    const std::vector<PgRows> used = co_await engines.postgres.run(std::move(use));
    // No row was updated, so one of three reasons holds. Another player's token matches no row for
    // this account and reads as unknown. Reuse is tested before expiry: a run both used and
    // expired is reported as reused.
    if (used[0].empty()) {
        if (used[1].empty()) refuse("unknown_run", "no run of this player has that token");
        if (used[1].text(0, 0) == "t") refuse("reused_run", "this run was posted already");
        refuse("expired_run", "this run's token has expired");
    }
    const std::uint64_t seed = static_cast<std::uint64_t>(used[0].integer(0, 0));
    // The replay is bounded (rules::kMaxEndlessMoves moves, checked before any is played) and runs
    // on the blocking threads so that no loop waits for it.
    auto replay = [&claim, seed]() -> std::variant<std::int64_t, ApiError> {
        // A refusal comes back as a value, so that it can be counted on the loop's side before it
        // is thrown. The lambda refers to claim, which lives in this coroutine's frame until the
        // awaited replay is done.
        try {
            return verify(seed, claim);
        } catch (const ApiError& e) {
            return e;
        }
    };
    const std::variant<std::int64_t, ApiError> outcome = co_await offload(engines.blocking, replay);
    if (const ApiError* refusal = std::get_if<ApiError>(&outcome)) {
        metrics_.countRefusedRun(refusal->extra.value(protocol::kReason, "other"));
        throw *refusal;
    }
    const std::int64_t score = std::get<std::int64_t>(outcome);
    std::vector<PgStatement> keep;  // named, not a temporary (AsioSupport.h)
    // The moves and score are stored before the board is raised, so the run's row holds its proof
    // even if raising fails.
    keep.push_back({&kKeepRun, {claim.token, std::to_string(score), claim.moves}});
    co_await engines.postgres.run(std::move(keep));
    co_return EndlessRunPosted{score, co_await boards_.raiseVerified(engines, boardId, accountId, score)};
}

}  // namespace server
