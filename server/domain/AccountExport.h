#pragma once
// Everything the server holds about one account, as one JSON document (GET /v1/account/export):
// the profile, its installations, its sessions, its slots and previous slots with their data,
// its scores, and its verified stage and daily results with their lines of play. Secrets stay
// out: no password hash, device secret or session token, only whether a password is set.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/storage/PgPipeline.h"
#include "server/support/AsioSupport.h"

namespace server {

class AccountExport {
public:
    // The document; throws ApiError 401 when the account no longer exists.
    static awaitable<nlohmann::json> of(PgPipeline& postgres, std::int64_t accountId);

    static std::vector<const PgQuery*> queries();
};

}  // namespace server
