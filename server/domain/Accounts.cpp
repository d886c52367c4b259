#include "server/domain/Accounts.h"

#include <pqxx/pqxx>

#include <chrono>
#include <regex>

#include "server/support/ApiError.h"
#include "server/support/Crypto.h"
#include "server/storage/Database.h"

namespace server {

namespace {

std::string bytesOf(const pqxx::field& field) { return pqxx::binarystring(field).str(); }

const PgQuery kDropExpiredSessions{"drop_expired_sessions",
                                   "DELETE FROM sessions WHERE account_id = $1 AND expires_at < now()", 1};
const PgQuery kOpenSession{"open_session",
                           "INSERT INTO sessions (token_hash, account_id, expires_at)"
                           " VALUES ($1, $2, now() + make_interval(secs => $3))"
                           " RETURNING (extract(epoch FROM expires_at) * 1000)::bigint",
                           3, 1U};
const PgQuery kDeviceOf{"device_of",
                        "SELECT d.account_id, d.secret_hash, a.display_name FROM devices d"
                        " JOIN accounts a ON a.id = d.account_id WHERE d.device_id = $1",
                        1};
const PgQuery kCreateAccount{"create_account",
                             "WITH next AS (SELECT nextval('accounts_id_seq') AS id)"
                             " INSERT INTO accounts (id, display_name) SELECT id, coalesce($1, 'Player ' || id) FROM next"
                             " RETURNING id, display_name",
                             1};
const PgQuery kAddDevice{"add_device",
                         "INSERT INTO devices (device_id, secret_hash, account_id) VALUES ($1, $2, $3)"
                         " ON CONFLICT (device_id) DO NOTHING RETURNING account_id",
                         3, 1U << 1};
const PgQuery kAccountOfLogin{
    "account_of_login",
    "SELECT id, password_hash, display_name FROM accounts WHERE login_name = $1 AND password_hash IS NOT NULL", 1};
const PgQuery kSetCredentials{"set_credentials",
                              "UPDATE accounts SET login_name = $2, password_hash = $3 WHERE id = $1", 3};
const PgQuery kSetDisplayName{"set_display_name", "UPDATE accounts SET display_name = $2 WHERE id = $1", 2};
const PgQuery kCloseSession{"close_session", "DELETE FROM sessions WHERE token_hash = $1", 1, 1U};
const PgQuery kAccountInfo{"account_info", "SELECT display_name, login_name FROM accounts WHERE id = $1", 1};
// The foreign keys cascade to devices, sessions, slots and scores.
const PgQuery kRemoveAccount{"remove_account", "DELETE FROM accounts WHERE id = $1", 1};

}  // namespace

Accounts::Accounts(ConnectionPool& pool, const ServerConfig& config)
    : pool_(pool),
      lifetimeSeconds_(config.sessionLifetimeSeconds),
      cost_(config.argon2),
      decoyHash_(hashPassword(randomToken(), config.argon2)) {}

std::optional<std::string> Accounts::normalLoginName(const std::string& name) {
    static const std::regex pattern("[A-Za-z0-9._-]{3,32}");
    if (!std::regex_match(name, pattern)) return std::nullopt;
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool Accounts::validDeviceId(const std::string& deviceId) {
    static const std::regex pattern("[A-Za-z0-9_-]{16,128}");
    return std::regex_match(deviceId, pattern);
}

bool Accounts::validDisplayName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    // Well-formed UTF-8 is checked by PostgreSQL (a text column refuses anything else).
    return true;
}

std::optional<std::string> Accounts::normalDisplayName(const std::string& name) {
    std::string kept;
    bool space = false;
    for (const char c : name) {
        if (c == ' ' || c == '\t') {
            space = !kept.empty();
            continue;
        }
        if (space) kept += ' ';
        space = false;
        kept += c;
    }
    if (!validDisplayName(kept)) return std::nullopt;
    return kept;
}

Session Accounts::openSession(std::int64_t accountId, std::string displayName, bool created) {
    Session session;
    session.token = randomToken();
    session.accountId = accountId;
    session.displayName = std::move(displayName);
    session.created = created;
    session.expiresAtMs = pool_.with([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        work.exec_params0(kDropExpiredSessions.sql, accountId);
        const auto row =
            work.exec_params1(kOpenSession.sql, pqxx::binarystring(sha256(session.token)), accountId, lifetimeSeconds_);
        work.commit();
        return row[0].as<std::int64_t>();
    });
    return session;
}

Session Accounts::signInDevice(const std::string& deviceId, const std::string& secret,
                               const std::optional<std::string>& displayName) {
    const std::string secretHash = sha256(secret);
    struct Found {
        std::int64_t accountId;
        std::string displayName;
        bool created;
    };
    const Found found = pool_.with([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        const auto known = work.exec_params(kDeviceOf.sql, deviceId);
        if (!known.empty()) {
            if (!constantTimeEqual(bytesOf(known[0][1]), secretHash)) throw ApiError(401, "wrong device secret");
            return Found{known[0][0].as<std::int64_t>(), known[0][2].as<std::string>(), false};
        }
        const auto account = work.exec_params1(kCreateAccount.sql, displayName ? displayName->c_str() : nullptr);
        const auto accountId = account[0].as<std::int64_t>();
        const auto name = account[1].as<std::string>();
        const auto inserted = work.exec_params(kAddDevice.sql, deviceId, pqxx::binarystring(secretHash), accountId);
        if (inserted.empty()) throw ApiError(409, "the device signed in twice at once: try again");
        work.commit();
        return Found{accountId, name, true};
    });
    return openSession(found.accountId, found.displayName, found.created);
}

Session Accounts::signInPassword(const std::string& loginName, const std::string& password) {
    const auto name = normalLoginName(loginName);
    const auto row = pool_.with([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        return work.exec_params(kAccountOfLogin.sql, name.value_or(""));
    });
    if (row.empty()) {
        verifyPassword(password, decoyHash_);
        throw ApiError(401, "wrong name or password");
    }
    if (!verifyPassword(password, row[0][1].as<std::string>())) throw ApiError(401, "wrong name or password");
    return openSession(row[0][0].as<std::int64_t>(), row[0][2].as<std::string>(), false);
}

void Accounts::setCredentials(std::int64_t accountId, const std::string& loginName, const std::string& password) {
    const auto name = normalLoginName(loginName);
    if (!name) throw ApiError(400, "a name is 3 to 32 of A-Z a-z 0-9 . _ -");
    if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength)
        throw ApiError(400, "a password is " + std::to_string(kMinPasswordLength) + " to " +
                                std::to_string(kMaxPasswordLength) + " bytes");
    const std::string hash = hashPassword(password, cost_);
    pool_.with([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        try {
            work.exec_params0(kSetCredentials.sql, accountId, *name, hash);
        } catch (const pqxx::unique_violation&) {
            throw ApiError(409, "the name is taken");
        }
        work.commit();
        return 0;
    });
}

std::string Accounts::setDisplayName(std::int64_t accountId, const std::string& displayName) {
    const auto name = normalDisplayName(displayName);
    if (!name) throw ApiError(400, "a display name is 1 to 64 bytes without control characters, not only spaces");
    pool_.with([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        work.exec_params0(kSetDisplayName.sql, accountId, *name);
        work.commit();
        return 0;
    });
    return *name;
}

const PgQuery Accounts::kAccountOfToken{
    "account_of_token", "SELECT account_id FROM sessions WHERE token_hash = $1 AND expires_at > now()", 1, 1U};

awaitable<std::optional<std::int64_t>> Accounts::accountOfToken(PgPipeline& postgres, std::string token) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kAccountOfToken, {sha256(token)}});
    const std::vector<PgRows> rows = co_await postgres.run(std::move(statements));
    if (rows[0].empty()) co_return std::nullopt;
    co_return rows[0].integer(0, 0);
}

void Accounts::signOut(const std::string& token) {
    pool_.with([&](pqxx::connection& connection) {
        pqxx::nontransaction work(connection);
        work.exec_params0(kCloseSession.sql, pqxx::binarystring(sha256(token)));
        return 0;
    });
}

AccountInfo Accounts::info(std::int64_t accountId) {
    return pool_.with([&](pqxx::connection& connection) {
        pqxx::nontransaction work(connection);
        const auto row = work.exec_params(kAccountInfo.sql, accountId);
        if (row.empty()) throw ApiError(401, "the account no longer exists");
        AccountInfo info;
        info.accountId = accountId;
        info.displayName = row[0][0].as<std::string>();
        if (!row[0][1].is_null()) info.loginName = row[0][1].as<std::string>();
        return info;
    });
}

void Accounts::remove(std::int64_t accountId) {
    pool_.with([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        work.exec_params0(kRemoveAccount.sql, accountId);
        work.commit();
        return 0;
    });
}

}  // namespace server
