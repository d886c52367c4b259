#include "server/domain/Accounts.h"

#include <chrono>
#include <regex>

#include "protocol/Keys.h"
#include "protocol/Statuses.h"
#include "server/domain/DisplayNames.h"
#include "server/support/ApiError.h"
#include "server/support/Crypto.h"
#include "server/storage/LoopEngines.h"

namespace server {

namespace {

const PgQuery kDropExpiredSessions{"drop_expired_sessions",
                                   "DELETE FROM sessions WHERE account_id = $1 AND expires_at < now()", 1};
const PgQuery kOpenSession{"open_session",
                           "INSERT INTO sessions (token_hash, account_id, expires_at, signed_in_with)"
                           " VALUES ($1, $2, now() + make_interval(secs => $3), $4)"
                           " RETURNING (extract(epoch FROM expires_at) * 1000)::bigint, id",
                           4, 1U};
// Past the cap, the oldest sessions go (a thief's token among them, in time).
const PgQuery kCapSessions{
    "cap_sessions",
    "DELETE FROM sessions WHERE account_id = $1 AND id NOT IN"
    " (SELECT id FROM sessions WHERE account_id = $1 ORDER BY created_at DESC, id DESC LIMIT $2)",
    2};
const PgQuery kEndOtherSessions{"end_other_sessions", "DELETE FROM sessions WHERE account_id = $1 AND id <> $2", 2};
const PgQuery kEndSession{"end_session", "DELETE FROM sessions WHERE account_id = $1 AND id = $2 RETURNING id", 2};
const PgQuery kEndAllSessions{"end_all_sessions", "DELETE FROM sessions WHERE account_id = $1 RETURNING id", 1};
const PgQuery kListSessions{"list_sessions",
                            "SELECT id, (extract(epoch FROM created_at) * 1000)::bigint,"
                            " (extract(epoch FROM expires_at) * 1000)::bigint, signed_in_with FROM sessions"
                            " WHERE account_id = $1 AND expires_at > now() ORDER BY created_at DESC, id DESC",
                            1};
const PgQuery kPasswordOf{"password_of", "SELECT password_hash FROM accounts WHERE id = $1", 1};
const PgQuery kDeviceOf{"device_of",
                        "SELECT d.account_id, d.secret_hash, a.display_name FROM devices d"
                        " JOIN accounts a ON a.id = d.account_id WHERE d.device_id = $1",
                        1};
const PgQuery kCreateAccount{
    "create_account",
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
const PgQuery kIsKnownInstallation{"is_known_installation",
                                   "SELECT 1 FROM known_installations k JOIN accounts a ON a.id = k.account_id"
                                   " WHERE a.login_name = $1 AND k.device_id = $2",
                                   2};
const PgQuery kKnowInstallation{"know_installation",
                                "INSERT INTO known_installations (account_id, device_id) VALUES ($1, $2)"
                                " ON CONFLICT (account_id, device_id) DO UPDATE SET signed_in_at = now()",
                                2};
const PgQuery kSetCredentials{"set_credentials",
                              "UPDATE accounts SET login_name = $2, password_hash = $3 WHERE id = $1", 3};
const PgQuery kSetDisplayName{"set_display_name", "UPDATE accounts SET display_name = $2 WHERE id = $1", 2};
const PgQuery kCloseSession{"close_session", "DELETE FROM sessions WHERE token_hash = $1", 1, 1U};
const PgQuery kAccountInfo{"account_info", "SELECT display_name, login_name FROM accounts WHERE id = $1", 1};
// The foreign keys cascade to devices, sessions, slots and scores.
const PgQuery kRemoveAccount{"remove_account", "DELETE FROM accounts WHERE id = $1", 1};

}  // namespace

Accounts::Accounts(const ServerConfig& config)
    : lifetimeSeconds_(config.sessionLifetimeSeconds),
      maxSessions_(config.maxSessionsPerAccount),
      recentSignInSeconds_(config.recentSignInSeconds),
      cost_(config.argon2),
      passwords_(config.passwordPool),
      guesses_(config.redisKeyPrefix, config.guessLimits),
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
    static const std::regex pattern("[A-Za-z0-9_-]{" + std::to_string(protocol::kMinDeviceId) + "," +
                                    std::to_string(protocol::kMaxDeviceId) + "}");
    return std::regex_match(deviceId, pattern);
}

// The account's writes take a connection of their own: a row held by a slot commit makes them
// wait, which the loop's shared pipeline does not.
awaitable<Session> Accounts::openSession(LoopEngines& engines, std::int64_t accountId, std::string displayName,
                                         bool created, const char* signedInWith) {
    Session session;
    session.token = randomToken();
    session.accountId = accountId;
    session.displayName = std::move(displayName);
    session.created = created;
    const std::string id = std::to_string(accountId);
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kDropExpiredSessions, {id}});
    statements.push_back(
        {&kOpenSession, {sha256(session.token), id, std::to_string(lifetimeSeconds_), std::string(signedInWith)}});
    statements.push_back({&kCapSessions, {id, std::to_string(maxSessions_)}});
    auto lease = co_await engines.transactions.take();
    const std::vector<PgRows> rows = co_await lease.connection().run(std::move(statements));
    session.expiresAtMs = rows[1].integer(0, 0);
    session.sessionId = rows[1].integer(0, 1);
    co_return session;
}

awaitable<Session> Accounts::signInDevice(LoopEngines& engines, std::string deviceId, std::string secret,
                                          std::optional<std::string> displayName) {
    const std::string secretHash = sha256(secret);
    std::int64_t accountId = 0;
    std::string name;
    bool created = false;
    {
        auto lease = co_await engines.transactions.take();
        std::vector<PgStatement> lookUp;  // named, not a temporary (AsioSupport.h)
        lookUp.push_back({&kDeviceOf, {deviceId}});
        const std::vector<PgRows> known = co_await lease.begin(std::move(lookUp));
        if (!known[0].empty()) {
            const std::vector<std::uint8_t> held = known[0].bytes(0, 1);
            if (!constantTimeEqual(std::string(held.begin(), held.end()), secretHash))
                throw ApiError(protocol::kUnauthorized, "wrong device secret");
            accountId = known[0].integer(0, 0);
            name = known[0].text(0, 2);
            co_await lease.rollback();
        } else {
            std::vector<PgStatement> create;
            create.push_back({&kCreateAccount, {displayName}});
            const std::vector<PgRows> account = co_await lease.connection().run(std::move(create));
            accountId = account[0].integer(0, 0);
            name = account[0].text(0, 1);
            std::vector<PgStatement> add;
            add.push_back({&kAddDevice, {deviceId, secretHash, std::to_string(accountId)}});
            const std::vector<PgRows> inserted = co_await lease.connection().run(std::move(add));
            if (inserted[0].empty())
                throw ApiError(protocol::kConflict, "the device signed in twice at once: try again");
            co_await lease.commit();
            created = true;
        }
    }
    Session session = co_await openSession(engines, accountId, std::move(name), created, "device");
    co_return session;
}

awaitable<Session> Accounts::signInPassword(LoopEngines& engines, std::string loginName, std::string password,
                                            std::optional<Installation> installation) {
    const auto name = normalLoginName(loginName);
    const std::string deviceId = installation ? installation->deviceId : std::string();
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kAccountOfLogin, {name.value_or("")}});
    statements.push_back({&kDeviceOf, {deviceId}});
    statements.push_back({&kIsKnownInstallation, {name.value_or(""), deviceId}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    // Known: the installation signed in to this account before, and its device secret proves it is that one.
    bool deviceProven = false;
    if (installation && !rows[1].empty()) {
        const std::vector<std::uint8_t> held = rows[1].bytes(0, 1);
        deviceProven = constantTimeEqual(std::string(held.begin(), held.end()), sha256(installation->secret));
    }
    const bool known = deviceProven && !rows[2].empty();
    const std::string subject = "name:" + name.value_or(loginName);
    if (!known) {
        const int wait = co_await guesses_.attempt(engines.redis, subject);
        if (wait > 0)
            throw ApiError(protocol::kTooManyRequests, "too many wrong passwords for this name: wait, then try again",
                           nlohmann::json::object(), wait);
    }
    const std::string held = rows[0].empty() ? decoyHash_ : rows[0].text(0, 1);
    // An unknown name costs the same hash as a wrong password.
    auto verify = [&] { return verifyPassword(password, held); };
    const bool verified = co_await passwords_.run(verify);
    if (rows[0].empty() || !verified) throw ApiError(protocol::kUnauthorized, "wrong name or password");
    co_await guesses_.succeeded(engines.redis, subject);
    const std::int64_t accountId = rows[0].integer(0, 0);
    if (deviceProven) {
        std::vector<PgStatement> remember;  // named, not a temporary (AsioSupport.h)
        remember.push_back({&kKnowInstallation, {std::to_string(accountId), deviceId}});
        co_await engines.postgres.run(std::move(remember));
    }
    Session session = co_await openSession(engines, accountId, rows[0].text(0, 2), false, "password");
    co_return session;
}

awaitable<void> Accounts::confirmOwner(LoopEngines& engines, const SessionOfToken& session,
                                       const std::optional<std::string>& currentPassword) {
    if (!currentPassword) {
        if (session.ageSeconds <= recentSignInSeconds_) co_return;
        throw ApiError(protocol::kForbidden, "confirm with the current password, or sign in again first",
                       {{protocol::kReauthenticate, true}});
    }
    const std::string subject = "account:" + std::to_string(session.accountId);
    const int wait = co_await guesses_.attempt(engines.redis, subject);
    if (wait > 0)
        throw ApiError(protocol::kTooManyRequests, "too many wrong passwords: wait, then try again",
                       nlohmann::json::object(), wait);
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kPasswordOf, {std::to_string(session.accountId)}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    const bool hasPassword = !rows[0].empty() && !rows[0].null(0, 0);
    // An account without a password costs the same hash as a wrong one.
    const std::string held = hasPassword ? rows[0].text(0, 0) : decoyHash_;
    auto verify = [&] { return verifyPassword(*currentPassword, held); };
    const bool verified = co_await passwords_.run(verify);
    if (!hasPassword || !verified) throw ApiError(protocol::kForbidden, "the current password is wrong");
    co_await guesses_.succeeded(engines.redis, subject);
}

awaitable<std::string> Accounts::setCredentials(LoopEngines& engines, SessionOfToken session, std::string loginName,
                                                std::string password, std::optional<std::string> currentPassword) {
    const auto name = normalLoginName(loginName);
    if (!name) throw ApiError(protocol::kBadRequest, "a name is 3 to 32 of A-Z a-z 0-9 . _ -");
    if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength)
        throw ApiError(protocol::kBadRequest, "a password is " + std::to_string(kMinPasswordLength) + " to " +
                                                  std::to_string(kMaxPasswordLength) + " bytes");
    co_await confirmOwner(engines, session, currentPassword);
    auto hashIt = [&] { return hashPassword(password, cost_); };
    const std::string hash = co_await passwords_.run(hashIt);
    const std::string account = std::to_string(session.accountId);
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kSetCredentials, {account, *name, hash}});
    // Whoever else held a session of the account (a leaked token) signs in again, with the new password.
    statements.push_back({&kEndOtherSessions, {account, std::to_string(session.sessionId)}});
    bool taken = false;
    try {
        auto lease = co_await engines.transactions.take();
        co_await lease.connection().run(std::move(statements));
    } catch (const PgStatementError& e) {
        if (!e.uniqueViolation()) throw;
        taken = true;
    }
    if (taken) throw ApiError(protocol::kConflict, "the name is taken");
    co_return *name;
}

awaitable<std::string> Accounts::setDisplayName(LoopEngines& engines, std::int64_t accountId, std::string displayName) {
    const auto name = normalDisplayName(displayName, OverLength::Refuse);
    if (!name) throw ApiError(protocol::kBadRequest, "a display name needs more than white space");
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kSetDisplayName, {std::to_string(accountId), *name}});
    auto lease = co_await engines.transactions.take();
    co_await lease.connection().run(std::move(statements));
    co_return *name;
}

const PgQuery Accounts::kSessionOfToken{"session_of_token",
                                        "SELECT account_id, id, floor(extract(epoch FROM now() - created_at))::bigint"
                                        " FROM sessions WHERE token_hash = $1 AND expires_at > now()",
                                        1, 1U};

awaitable<std::optional<SessionOfToken>> Accounts::sessionOfToken(PgPipeline& postgres, std::string token) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kSessionOfToken, {sha256(token)}});
    const std::vector<PgRows> rows = co_await postgres.run(std::move(statements));
    if (rows[0].empty()) co_return std::nullopt;
    co_return SessionOfToken{rows[0].integer(0, 0), rows[0].integer(0, 1), rows[0].integer(0, 2)};
}

awaitable<void> Accounts::signOut(LoopEngines& engines, std::string token) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kCloseSession, {sha256(token)}});
    co_await engines.postgres.run(std::move(statements));
}

awaitable<AccountInfo> Accounts::info(LoopEngines& engines, std::int64_t accountId) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kAccountInfo, {std::to_string(accountId)}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    if (rows[0].empty()) throw ApiError(protocol::kUnauthorized, "the account no longer exists");
    AccountInfo info;
    info.accountId = accountId;
    info.displayName = rows[0].text(0, 0);
    if (!rows[0].null(0, 1)) info.loginName = rows[0].text(0, 1);
    co_return info;
}

awaitable<void> Accounts::remove(LoopEngines& engines, SessionOfToken session,
                                 std::optional<std::string> currentPassword) {
    co_await confirmOwner(engines, session, currentPassword);
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kRemoveAccount, {std::to_string(session.accountId)}});
    auto lease = co_await engines.transactions.take();
    co_await lease.connection().run(std::move(statements));
}

awaitable<std::vector<SessionListing>> Accounts::sessions(LoopEngines& engines, std::int64_t accountId) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kListSessions, {std::to_string(accountId)}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    std::vector<SessionListing> list;
    for (int i = 0; i < rows[0].size(); ++i)
        list.push_back({rows[0].integer(i, 0), rows[0].integer(i, 1), rows[0].integer(i, 2), rows[0].text(i, 3)});
    co_return list;
}

awaitable<bool> Accounts::endSession(LoopEngines& engines, std::int64_t accountId, std::int64_t sessionId) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kEndSession, {std::to_string(accountId), std::to_string(sessionId)}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    co_return !rows[0].empty();
}

awaitable<std::int64_t> Accounts::endAllSessions(LoopEngines& engines, std::int64_t accountId) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&kEndAllSessions, {std::to_string(accountId)}});
    const std::vector<PgRows> rows = co_await engines.postgres.run(std::move(statements));
    co_return rows[0].size();
}

std::vector<const PgQuery*> Accounts::queries() {
    return {&kSessionOfToken, &kDropExpiredSessions, &kOpenSession,    &kCapSessions,         &kEndOtherSessions,
            &kEndSession,     &kEndAllSessions,      &kListSessions,   &kPasswordOf,          &kDeviceOf,
            &kCreateAccount,  &kAddDevice,           &kAccountOfLogin, &kSetCredentials,      &kSetDisplayName,
            &kCloseSession,   &kAccountInfo,         &kRemoveAccount,  &kIsKnownInstallation, &kKnowInstallation};
}

}  // namespace server
