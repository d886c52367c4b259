/*
 * Accepts a claimed stage result only when replaying its presses gives the same figures. post
 * finds the leaderboard, replays the claim on the blocking threads, stores the outcome if it beats
 * the row already there, and raises the board with the sum of stars read back from the table.
 * Refusals are ApiErrors with a short reason under protocol::kReason, which post also uses to
 * count them. What post answers comes from the stored row, which may be an earlier and better
 * result than the one just sent.
 */
#include "server/domain/StageResults.h"

#include <variant>

#include "persist/BeadListData.h"
#include "protocol/Keys.h"
#include "protocol/Statuses.h"
#include "rules/PlayLine.h"
#include "server/domain/Leaderboards.h"
#include "server/domain/StageBook.h"
#include "server/storage/LoopEngines.h"
#include "server/support/ApiError.h"
#include "server/support/Metrics.h"

namespace server {

namespace {

using rules::PlayLineReplay;

// A result is better by its set's measure: the score in S, the beads cleared in B.
const PgQuery kUpsertResult{
    "stage_result_upsert",
    "INSERT INTO stage_results (account_id, stage_set, stage_index, score, beads_cleared, stars, line)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7)"
    " ON CONFLICT (account_id, stage_set, stage_index) DO UPDATE SET score = EXCLUDED.score,"
    " beads_cleared = EXCLUDED.beads_cleared, stars = EXCLUDED.stars, line = EXCLUDED.line, verified_at = now()"
    " WHERE CASE WHEN EXCLUDED.stage_set = 'S' THEN stage_results.score < EXCLUDED.score"
    " ELSE stage_results.beads_cleared < EXCLUDED.beads_cleared END"
    " RETURNING score",
    7};
// Runs after the upsert in the same batch, so it reads the winning row whether that is the new
// result or the old one.
const PgQuery kResultOf{"stage_result_of",
                        "SELECT score, beads_cleared, stars FROM stage_results"
                        " WHERE account_id = $1 AND stage_set = $2 AND stage_index = $3",
                        3};
// Without rows sum() gives NULL; coalesce makes that 0, so the column can always be read as an
// integer.
const PgQuery kStarSum{"stage_star_sum",
                       "SELECT coalesce(sum(stars), 0) FROM stage_results WHERE account_id = $1 AND stage_set = $2", 2};
const PgQuery kResultsOf{"stage_results_of",
                         "SELECT stage_set, stage_index, score, beads_cleared, stars FROM stage_results"
                         " WHERE account_id = $1 ORDER BY stage_set, stage_index",
                         1};

// Being noreturn, it lets callers go on without a return or break: the cases in replayClaim cannot
// fall through, and a null stage is never used after it.
[[noreturn]] void refuse(const char* reason, const std::string& message) {
    throw ApiError(protocol::kUnprocessable, message, {{protocol::kReason, reason}});
}

}  // namespace

StageResults::StageResults(const StageBook& book, Leaderboards& boards, Metrics& metrics)
    : book_(book), boards_(boards), metrics_(metrics) {}

std::vector<const PgQuery*> StageResults::queries() { return {&kUpsertResult, &kResultOf, &kStarSum, &kResultsOf}; }

PlayLineReplay replayClaim(const std::string& layout, const std::string& line, int score, int beadsCleared) {
    // The length is tested on the raw text, before decoding, so an oversized line costs no further
    // work.
    if (line.size() > rules::kMaxLineText)
        refuse("too_long", "a line holds at most " + std::to_string(rules::kMaxLinePresses) + " presses");
    const auto presses = rules::decodeLine(line);
    if (!presses) refuse("malformed", "a line is two digits per press, each pair a cell index 00 to 99");
    const PlayLineReplay replay = rules::replayLine(layout, *presses);
    // Every fault ends in a refusal and only None goes on. faultAt counts from zero and the
    // messages from one, so a fault at 4 is reported as press 5.
    switch (replay.fault) {
        case PlayLineReplay::Fault::None: break;
        case PlayLineReplay::Fault::TooLong: refuse("too_long", "the line has more presses than this board allows");
        case PlayLineReplay::Fault::AfterEnd:
            refuse("after_end", "press " + std::to_string(replay.faultAt + 1) + " comes after the end of the board");
        case PlayLineReplay::Fault::EmptyCell:
        case PlayLineReplay::Fault::LoneBead:
        case PlayLineReplay::Fault::BadBoard:
            refuse("impossible_move",
                   "press " + std::to_string(replay.faultAt + 1) + " is not a move: " + rules::faultText(replay.fault));
    }
    // Both figures must match exactly, including the one the set is not ranked by. A claim below
    // what the line reaches is refused just like one above it.
    if (replay.score != score || replay.beadsCleared != beadsCleared)
        refuse("wrong_claim", "the line reaches " + std::to_string(replay.score) + " points and " +
                                  std::to_string(replay.beadsCleared) + " beads, not the result claimed");
    return replay;
}

VerifiedResult StageResults::verify(const StageBook& book, const StageClaim& claim) {
    const BeadListData1* stage = book.stage(claim.set, claim.stage);
    if (stage == nullptr) refuse("unknown_stage", "no such stage");
    const PlayLineReplay replay = replayClaim(stage->beaddata, claim.line, claim.score, claim.beadsCleared);
    // The figures are taken from the replay, and the stars, which a claim is not asked to match,
    // start at 0 until the thresholds are applied.
    VerifiedResult result{replay.score, replay.beadsCleared, 0};
    // Stars as the stage files recount them: by the set's own measure.
    result.stars = stage->starsFor(claim.set == 'S' ? result.score : result.beadsCleared);
    return result;
}

// Returns a reference into the board's definition; post copies it into a string of its own before
// it first suspends.
const std::string& StageResults::boardOf(char set) const {
    const BoardDefinition* board = boards_.starBoard(set);
    if (board == nullptr)
        throw ApiError(protocol::kNotFound, std::string("no leaderboard holds the stars of set ") + set);
    return board->id;
}

awaitable<StageResultPosted> StageResults::post(LoopEngines& engines, std::int64_t accountId, StageClaim claim) {
    // Looked up first, so a set without a leaderboard is refused before anything is replayed or
    // stored.
    const std::string board = boardOf(claim.set);
    // The replay is bounded (a line of at most 50 presses on a 100-cell board), and runs on the
    // blocking threads so that no loop waits for it.
    auto replay = [this, &claim]() -> std::variant<VerifiedResult, ApiError> {
        // A refusal crosses back from the blocking thread as a value, so post can count it before
        // throwing it on the loop. Other exceptions are not caught here. The claim is captured by
        // reference, which holds because post's frame stays alive while it awaits the replay.
        try {
            return verify(book_, claim);
        } catch (const ApiError& e) {
            return e;
        }
    };
    const std::variant<VerifiedResult, ApiError> outcome = co_await offload(engines.blocking, replay);
    if (const ApiError* refusal = std::get_if<ApiError>(&outcome)) {
        metrics_.countRefusedLine(refusal->extra.value(protocol::kReason, "other"));
        throw *refusal;
    }
    const VerifiedResult verified = std::get<VerifiedResult>(outcome);
    const std::string account = std::to_string(accountId), set(1, claim.set), stage = std::to_string(claim.stage);
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    // The order fixes the indexes below: upsert 0, stored result 1, star sum 2. The sum has to
    // follow the upsert to include the stars just written.
    statements.push_back({&kUpsertResult,
                          {account, set, stage, std::to_string(verified.score), std::to_string(verified.beadsCleared),
                           std::to_string(verified.stars), claim.line}});
    statements.push_back({&kResultOf, {account, set, stage}});
    statements.push_back({&kStarSum, {account, set}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    if (rows[1].empty()) throw std::runtime_error("a verified stage result is not in the table");
    StageResultPosted posted;
    // The upsert returns a row only for a first result or a strictly better one. In set B with 40
    // beads stored, a post of 35 or 40 returns none: improved is false and best still shows 40.
    posted.improved = !rows[0].empty();
    posted.best = {static_cast<int>(rows[1].integer(0, 0)), static_cast<int>(rows[1].integer(0, 1)),
                   static_cast<int>(rows[1].integer(0, 2))};
    posted.starTotal = rows[2].integer(0, 0);
    // The board is raised from the stored sum whether or not this post improved it, so a board
    // write that failed after an earlier stored result is made good by the next post.
    co_await boards_.raiseVerified(engines, board, accountId, posted.starTotal);
    co_return posted;
}

awaitable<std::vector<StoredStageResult>> StageResults::list(LoopEngines& engines, std::int64_t accountId) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kResultsOf, {std::to_string(accountId)}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    std::vector<StoredStageResult> results;
    // Rows arrive ordered by set and then stage index, and the results keep that order. An account
    // without results gives an empty list.
    for (int row = 0; row < rows[0].size(); ++row) {
        const std::string set = rows[0].text(row, 0);
        // Taking set[0] needs at least one character, so an empty text is read as set S.
        results.push_back({set.empty() ? 'S' : set[0],
                           static_cast<int>(rows[0].integer(row, 1)),
                           {static_cast<int>(rows[0].integer(row, 2)), static_cast<int>(rows[0].integer(row, 3)),
                            static_cast<int>(rows[0].integer(row, 4))}});
    }
    co_return results;
}

}  // namespace server
