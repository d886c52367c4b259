// Sign-in through the API: device sign-in creating an account, name and password from another
// installation, wrong secrets and passwords, expired and unknown tokens, sign-out.
#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "server/support/Crypto.h"

namespace servertest {
namespace {

std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

TEST(AccountsApi, DeviceSignInCreatesTheAccountOnceAndChecksTheSecret) {
    ServerHarness harness;
    const std::string device = "device-0123456789abcdef";
    const std::string secret = server::randomToken();
    const Answer first = harness.call("POST", "/v1/auth/device", {{"device_id", device}, {"device_secret", secret}});
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_TRUE(first.body["created"].get<bool>());
    EXPECT_EQ(first.body["token"].get<std::string>().size(), 64u);
    const auto account = first.body["account_id"].get<std::int64_t>();
    EXPECT_EQ(first.body["display_name"], "Player " + std::to_string(account));

    struct Case {
        const char* what;
        nlohmann::json body;
        int status;
    };
    const Case cases[] = {
        {"same device, same secret", {{"device_id", device}, {"device_secret", secret}}, 200},
        {"same device, other secret", {{"device_id", device}, {"device_secret", server::randomToken()}}, 401},
        {"secret too short", {{"device_id", "device-fedcba9876543210"}, {"device_secret", "short"}}, 400},
        {"device id with a slash", {{"device_id", "device/0123456789abcdef"}, {"device_secret", secret}}, 400},
        {"no secret", {{"device_id", device}}, 400},
        {"secret not a text", {{"device_id", device}, {"device_secret", 12}}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call("POST", "/v1/auth/device", c.body);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        if (c.status == 200) {
            EXPECT_EQ(answer.body["account_id"], account);
            EXPECT_FALSE(answer.body["created"].get<bool>());
            EXPECT_NE(answer.body["token"], first.body["token"]);
        } else {
            EXPECT_TRUE(answer.body["error"].is_string());
            EXPECT_FALSE(answer.body.contains("token"));
        }
    }
    // Stored as hashes only: neither the secret nor a token appears in the database.
    auto db = harness.database();
    pqxx::nontransaction work(*db);
    const auto stored = work.exec1(
        "SELECT (SELECT string_agg(encode(secret_hash, 'hex'), ',') FROM devices),"
        " (SELECT string_agg(encode(token_hash, 'hex'), ',') FROM sessions)");
    EXPECT_EQ(stored[0].as<std::string>(), hexOf(server::sha256(secret)));
    EXPECT_EQ(stored[1].as<std::string>().find(first.body["token"].get<std::string>()), std::string::npos);
}

TEST(AccountsApi, NameAndPasswordSignInToTheSameAccountFromAnotherInstallation) {
    ServerHarness harness;
    const nlohmann::json alice = harness.newPlayer("Alice");
    const std::string token = alice["token"];
    const Answer set =
        harness.call("PUT", "/v1/account/credentials", {{"name", "Alice.L"}, {"password", "correct horse"}}, token);
    ASSERT_EQ(set.status, 200) << set.text;
    EXPECT_EQ(set.body["name"], "alice.l");
    const nlohmann::json bob = harness.newPlayer("Bob");

    struct Case {
        const char* what;
        std::string name;
        std::string password;
        int status;
    };
    const Case cases[] = {
        {"right name and password", "alice.l", "correct horse", 200},
        {"name in another case", "ALICE.L", "correct horse", 200},
        {"wrong password", "alice.l", "correct horsE", 401},
        {"unknown name", "nobody", "correct horse", 401},
        {"empty password", "alice.l", "", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call("POST", "/v1/auth/password", {{"name", c.name}, {"password", c.password}});
        EXPECT_EQ(answer.status, c.status) << answer.text;
        if (c.status == 200) {
            EXPECT_EQ(answer.body["account_id"], alice["account_id"]);
        }
        if (c.status == 401) {
            EXPECT_EQ(answer.body["error"], "wrong name or password");
        }
    }

    const Case credentials[] = {
        {"a name another account has", "alice.l", "another password", 409},
        {"a name too short", "al", "another password", 400},
        {"a password too short", "bob", "seven77", 400},
        {"a free name", "bob", "another password", 200},
    };
    for (const Case& c : credentials) {
        SCOPED_TRACE(c.what);
        const Answer answer =
            harness.call("PUT", "/v1/account/credentials", {{"name", c.name}, {"password", c.password}}, bob["token"]);
        EXPECT_EQ(answer.status, c.status) << answer.text;
    }
    const Answer me = harness.call("GET", "/v1/account", nullptr, bob["token"]);
    EXPECT_EQ(me.body["name"], "bob");
    EXPECT_EQ(me.body["display_name"], "Bob");
    // Only an argon2id hash is stored.
    auto db = harness.database();
    pqxx::nontransaction work(*db);
    const auto hash =
        work.exec1("SELECT password_hash FROM accounts WHERE login_name = 'alice.l'")[0].as<std::string>();
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
}

TEST(AccountsApi, ExpiredUnknownAndSignedOutTokensAreRefused) {
    ServerHarness harness;
    const nlohmann::json player = harness.newPlayer("Carol");
    const std::string token = player["token"];
    ASSERT_EQ(harness.call("GET", "/v1/account", nullptr, token).status, 200);

    const nlohmann::json other = harness.newPlayer("Dan");
    {
        auto db = harness.database();
        pqxx::work work(*db);
        work.exec_params0("UPDATE sessions SET expires_at = now() - interval '1 second' WHERE account_id = $1",
                          other["account_id"].get<std::int64_t>());
        work.commit();
    }
    const nlohmann::json signedOut = harness.newPlayer("Eve");
    ASSERT_EQ(harness.call("POST", "/v1/auth/signout", nlohmann::json::object(), signedOut["token"]).status, 200);

    struct Case {
        const char* what;
        std::string token;
    };
    const Case cases[] = {
        {"no token", ""},
        {"expired", other["token"]},
        {"signed out", signedOut["token"]},
        {"never issued", server::randomToken()},
        {"not a token", "not-a-token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call("GET", "/v1/account", nullptr, c.token);
        EXPECT_EQ(answer.status, 401) << answer.text;
    }
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, token).status, 200);
}

// A display name is changed by its account: normalised (NFKC, white space trimmed and runs made
// one space), checked (no controls, format characters or markup; 32 characters at most), and
// shown at once on the boards and the account; a refused one changes nothing.
TEST(AccountsApi, ADisplayNameIsNormalisedCheckedAndShownOnTheBoards) {
    ServerHarness harness;
    const nlohmann::json player = harness.newPlayer("Ann");
    const std::string token = player["token"];
    ASSERT_EQ(harness.call("POST", "/v1/boards/lumen.leaderboard.stars_s/scores", {{"score", 42}}, token).status, 200);
    struct Case {
        const char* what;
        nlohmann::json name;
        int status;
        std::string kept;  // the name the account has afterwards
    };
    std::string wide;
    for (int i = 0; i < 32; ++i) wide += "\u674E";
    const Case cases[] = {
        {"a plain name", "Ann Lee", 200, "Ann Lee"},
        {"white space around and inside", " \tAnn   Marie\t Lee  ", 200, "Ann Marie Lee"},
        {"letters beyond ASCII", "안나 李", 200, "안나 李"},
        {"empty", "", 400, "안나 李"},
        {"only spaces", "    ", 400, "안나 李"},
        {"a control character", "Ann\nLee", 400, "안나 李"},
        {"a right-to-left override", "Ann\u202Egel", 400, "안나 李"},
        {"a bidi isolate", "Ann\u2066x\u2069", 400, "안나 李"},
        {"a zero-width space", "An\u200Bn", 400, "안나 李"},
        {"a zero-width joiner", "An\u200Dn", 400, "안나 李"},
        {"a byte-order mark", "\uFEFFAnn", 400, "안나 李"},
        {"a soft hyphen", "An\u00ADn", 400, "안나 李"},
        {"a line separator", "Ann\u2028Lee", 400, "안나 李"},
        {"a private-use character", "Ann\uE000", 400, "안나 李"},
        {"markup", "<b>Ann</b>", 400, "안나 李"},
        {"markup in fullwidth forms", "\uFF1Cb\uFF1EAnn", 400, "안나 李"},
        {"33 characters", std::string(33, 'a'), 400, "안나 李"},
        {"fullwidth letters are their plain letters", "\uFF21\uFF4E\uFF4E", 200, "Ann"},
        {"a ligature is its letters", "\uFB01ona", 200, "fiona"},
        {"a combining accent is composed", "Rene\u0301e", 200, "Ren\u00E9e"},
        {"no-break and ideographic spaces are spaces", "\u3000Ann\u00A0\u00A0Lee", 200, "Ann Lee"},
        {"32 characters of 3 bytes each", wide, 200, wide},
        {"not text", 7, 400, wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call("PUT", "/v1/account/display_name", {{"display_name", c.name}}, token);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        if (c.status == 200) {
            EXPECT_EQ(answer.body["display_name"], c.kept);
        }
        EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, token).body["display_name"], c.kept);
        const Answer top = harness.call("GET", "/v1/boards/lumen.leaderboard.stars_s/top");
        ASSERT_EQ(top.status, 200);
        EXPECT_EQ(top.body["entries"][0]["display_name"], c.kept);
    }
    EXPECT_EQ(harness.call("PUT", "/v1/account/display_name", {{"display_name", "Ben"}}).status, 401);
}

// A device sign-in whose name is only white space gets the account's default name; the
// installation's name, which the player did not type, is cut to 32 characters, never refused for
// its length; one that holds what no name may is refused.
TEST(AccountsApi, ADeviceSignInsNameIsNormalisedLikeAnyOther) {
    ServerHarness harness;
    struct Case {
        const char* what;
        std::string name;
        int status;
        std::string kept;  // "": the default name
    };
    const Case cases[] = {
        {"blank", "   ", 200, ""},
        {"40 characters", std::string(40, 'n'), 200, std::string(32, 'n')},
        {"cut where a space falls", std::string(32, 'n') + " tail", 200, std::string(32, 'n')},
        {"fullwidth", "\uFF21\uFF4E\uFF4E", 200, "Ann"},
        {"a right-to-left override", "Ann\u202E", 400, ""},
    };
    int device = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call("POST", "/v1/auth/device",
                                           {{"device_id", "device-0123456789name" + std::to_string(++device)},
                                            {"device_secret", server::randomToken()},
                                            {"display_name", c.name}});
        ASSERT_EQ(answer.status, c.status) << answer.text;
        if (c.status != 200) continue;
        EXPECT_EQ(answer.body["display_name"],
                  c.kept.empty() ? "Player " + std::to_string(answer.body["account_id"].get<std::int64_t>()) : c.kept);
    }
}

}  // namespace
}  // namespace servertest
