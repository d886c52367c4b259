#pragma once
// Accounts, the ways to sign in to them and their sessions. A device (a random id and secret kept
// by one installation) signs in silently and creates its account on first use; a name and
// password, once given to an account, let another installation sign in to it. A session token is
// 256 random bits handed out once: the database holds only its SHA-256, with an expiry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Bounds.h"
#include "server/domain/GuessLimits.h"
#include "server/support/AsioSupport.h"
#include "server/support/PasswordPool.h"
#include "server/storage/PgPipeline.h"
#include "server/support/ServerConfig.h"

namespace server {

struct LoopEngines;

struct Session {
    std::string token;  // given to the client once, never stored
    std::int64_t sessionId = 0;
    std::int64_t accountId = 0;
    std::string displayName;
    std::int64_t expiresAtMs = 0;
    bool created = false;  // the sign-in created the account
};

// The installation a password sign-in comes from: its device id and secret.
struct Installation {
    std::string deviceId;
    std::string secret;
};

// The live session a request's token names.
struct SessionOfToken {
    std::int64_t accountId = 0;
    std::int64_t sessionId = 0;
    std::int64_t ageSeconds = 0;  // since its sign-in
};

// One session in the account's list of them.
struct SessionListing {
    std::int64_t sessionId = 0;
    std::int64_t createdAtMs = 0;
    std::int64_t expiresAtMs = 0;
    std::string signedInWith;  // "device" or "password"
};

struct AccountInfo {
    std::int64_t accountId = 0;
    std::string displayName;
    std::optional<std::string> loginName;
};

class Accounts {
public:
    static constexpr std::size_t kMinSecretLength = protocol::kMinDeviceSecret;
    static constexpr std::size_t kMaxSecretLength = protocol::kMaxDeviceSecret;
    static constexpr std::size_t kMinPasswordLength = protocol::kMinPassword;
    static constexpr std::size_t kMaxPasswordLength = protocol::kMaxPassword;

    explicit Accounts(const ServerConfig& config);

    // Throws ApiError 401 for a known device with another secret.
    awaitable<Session> signInDevice(LoopEngines& engines, std::string deviceId, std::string secret,
                                    std::optional<std::string> displayName);
    // Throws ApiError 401 for an unknown name or a wrong password (the same answer, the same cost),
    // 429 with Retry-After past the name's guess limit (GuessLimits), which a known installation
    // (one that signed in to the account before, proven by its device secret) is not held to.
    awaitable<Session> signInPassword(LoopEngines& engines, std::string loginName, std::string password,
                                      std::optional<Installation> installation);
    // Gives the account a name and password, ends every other session of the account and
    // answers the name as kept. Asks what confirmOwner asks; throws ApiError 409 when another
    // account has the name.
    awaitable<std::string> setCredentials(LoopEngines& engines, SessionOfToken session, std::string loginName,
                                          std::string password, std::optional<std::string> currentPassword);
    // Gives the account another display name (normalDisplayName, DisplayNames.h); returns the
    // name kept. Throws ApiError 400 for a name refused or of white space only.
    awaitable<std::string> setDisplayName(LoopEngines& engines, std::int64_t accountId, std::string displayName);

    // The live session of a token, nullopt for an unknown or expired one.
    static awaitable<std::optional<SessionOfToken>> sessionOfToken(PgPipeline& postgres, std::string token);
    awaitable<void> signOut(LoopEngines& engines, std::string token);
    awaitable<AccountInfo> info(LoopEngines& engines, std::int64_t accountId);
    // Removes the account and everything it holds (devices, sessions, slots, scores), once
    // confirmOwner agrees.
    awaitable<void> remove(LoopEngines& engines, SessionOfToken session, std::optional<std::string> currentPassword);

    // What a change that a stolen token must not make asks: the account's current password, or
    // a session opened within the last sessions.recent_signin_seconds. Throws ApiError 403 (with
    // "reauthenticate": true when no password was given), never 401: the session itself is fine.
    awaitable<void> confirmOwner(LoopEngines& engines, const SessionOfToken& session,
                                 const std::optional<std::string>& currentPassword);

    // The account's live sessions, the newest first.
    awaitable<std::vector<SessionListing>> sessions(LoopEngines& engines, std::int64_t accountId);
    // Ends one session of the account; false when it has none of that id.
    awaitable<bool> endSession(LoopEngines& engines, std::int64_t accountId, std::int64_t sessionId);
    // Ends every session of the account (sign out everywhere); answers how many.
    awaitable<std::int64_t> endAllSessions(LoopEngines& engines, std::int64_t accountId);

    // Every statement the above run, for the connections to prepare.
    static std::vector<const PgQuery*> queries();

    // A login name: 3 to 32 of a-z 0-9 . _ - (given in any case, kept in lower case).
    static std::optional<std::string> normalLoginName(const std::string& name);
    static bool validDeviceId(const std::string& deviceId);

private:
    static const PgQuery kSessionOfToken;
    awaitable<Session> openSession(LoopEngines& engines, std::int64_t accountId, std::string displayName, bool created,
                                   const char* signedInWith);

    std::int64_t lifetimeSeconds_;
    int maxSessions_;
    std::int64_t recentSignInSeconds_;
    Argon2Cost cost_;
    PasswordPool passwords_;
    GuessLimits guesses_;
    std::string decoyHash_;  // verified against for an unknown name, so both cost the same
};

}  // namespace server
