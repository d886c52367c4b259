#include "server/domain/AccountExport.h"

#include "protocol/Statuses.h"
#include "server/support/ApiError.h"

namespace server {

namespace {

// One statement, so the document is one snapshot of the account. The keys are those the other
// routes answer with (slots as GET /v1/slots/NAME gives them, sessions as GET /v1/account/sessions).
#define LUMEN_MS(column) "(extract(epoch FROM " column ") * 1000)::bigint"
#define LUMEN_LIST(object, order, from) "coalesce((SELECT json_agg(" object " ORDER BY " order ") FROM " from "), '[]')"
#define LUMEN_SLOT(table)                                                                              \
    LUMEN_LIST(                                                                                        \
        "json_build_object('name', s.name, 'version', s.version, 'data',"                              \
        " translate(encode(s.data, 'base64'), E'\\n', ''), 'description', s.description, 'played_ms'," \
        " s.played_ms, 'modified_ms', " LUMEN_MS("s.modified_at") ", 'device', s.device)",             \
        "s.name", table " s WHERE s.account_id = a.id")

const PgQuery kExportAccount{
    "export_account",
    "SELECT json_build_object("
    "'account', json_build_object('account_id', a.id, 'display_name', a.display_name, 'name', a.login_name,"
    " 'has_password', a.password_hash IS NOT NULL, 'created_at_ms', " LUMEN_MS("a.created_at") "),"
    "'devices', " LUMEN_LIST("json_build_object('device_id', d.device_id)", "d.device_id",
                             "devices d WHERE d.account_id = a.id") ","
    "'known_installations', " LUMEN_LIST("json_build_object('device_id', k.device_id, 'signed_in_at_ms', "
                                         LUMEN_MS("k.signed_in_at") ")",
                                         "k.device_id", "known_installations k WHERE k.account_id = a.id") ","
    "'sessions', " LUMEN_LIST("json_build_object('session_id', s.id, 'created_at_ms', " LUMEN_MS("s.created_at")
                              ", 'expires_at_ms', " LUMEN_MS("s.expires_at") ", 'signed_in_with', s.signed_in_with)",
                              "s.created_at DESC, s.id DESC", "sessions s WHERE s.account_id = a.id") ","
    "'slots', " LUMEN_SLOT("slots") ","
    "'previous_slots', " LUMEN_SLOT("previous_slots") ","
    "'scores', " LUMEN_LIST("json_build_object('board', c.board, 'score', c.score, 'posted_at_ms', "
                            LUMEN_MS("c.posted_at") ")",
                            "c.board", "scores c WHERE c.account_id = a.id") ","
    "'stage_results', " LUMEN_LIST("json_build_object('set', r.stage_set, 'stage', r.stage_index, 'score', r.score,"
                                   " 'beads_cleared', r.beads_cleared, 'stars', r.stars, 'line', r.line,"
                                   " 'verified_at_ms', " LUMEN_MS("r.verified_at") ")",
                                   "r.stage_set, r.stage_index", "stage_results r WHERE r.account_id = a.id") ","
    "'daily_results', " LUMEN_LIST("json_build_object('day', r.day::text, 'score', r.score, 'beads_cleared',"
                                   " r.beads_cleared, 'stars', r.stars, 'line', r.line, 'verified_at_ms', "
                                   LUMEN_MS("r.verified_at") ")",
                                   "r.day", "daily_results r WHERE r.account_id = a.id") ","
    "'exported_at_ms', " LUMEN_MS("now()") ")::text FROM accounts a WHERE a.id = $1",
    1};
#undef LUMEN_SLOT
#undef LUMEN_LIST
#undef LUMEN_MS

}  // namespace

std::vector<const PgQuery*> AccountExport::queries() { return {&kExportAccount}; }

awaitable<nlohmann::json> AccountExport::of(PgPipeline& postgres, std::int64_t accountId) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kExportAccount, {std::to_string(accountId)}});
    const std::vector<PgRows> rows = co_await postgres.run(std::move(statements));
    if (rows[0].empty()) throw ApiError(protocol::kUnauthorized, "the account no longer exists");
    co_return nlohmann::json::parse(rows[0].text(0, 0));
}

}  // namespace server
