// Every message of the API through both sides' code: what the game's server back end writes, the
// server's routes read back as written; what the routes write, the game reads back as written.
// Each message goes once with ordinary values and once with every field at its bound (and the
// largest lists), so a bound, a key or a cap that differs on the two sides fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "protocol/Bounds.h"
#include "protocol/Keys.h"
#include "protocol/Routes.h"
#include "server/support/JsonBody.h"
#include "server/transport/Api.h"
#include "server/transport/ApiMessages.h"
#include "services/HttpGuards.h"
#include "services/ServerGameServices.h"
#include "services/ServerReplies.h"
#include "services/ServerRequests.h"
#include "services/ServerWorker.h"
#include "protocol/Statuses.h"
#include "tests/LocalHttpServer.h"

namespace {

using json = nlohmann::json;
using namespace protocol;

// Chosen once per run and handed to each round-trip function, which passes it to text, number and
// bytes, so one body of checks serves both kinds of values.
enum class Size { Ordinary, AtBounds };

// At its bound the value is exactly `bound` copies of `fill`, so the longest permitted length must
// be accepted. Callers mostly give each field of a message its own letter, so two fields swapped
// on the way show up in the comparison even where their bounds are equal.
std::string text(Size size, const std::string& ordinary, std::size_t bound, char fill = 'x') {
    return size == Size::Ordinary ? ordinary : std::string(bound, fill);
}

// The bound goes out unchanged, and several callers give the largest 64-bit integer. A double
// can't hold that value exactly, so a side that passed the number through floating point would
// fail the comparison.
std::int64_t number(Size size, std::int64_t ordinary, std::int64_t bound) {
    return size == Size::Ordinary ? ordinary : bound;
}

// Slot data that isn't text: the five ordinary bytes are 7, 138, 13, 144 and 19, as 2 * 131 + 7 =
// 269 wraps to 13. Because 131 is odd, 256 indices in a row give 256 different bytes, zero and
// those above 127 among them.
std::vector<std::uint8_t> bytes(Size size) {
    std::vector<std::uint8_t> data(size == Size::Ordinary ? 5 : kMaxSlotData);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return data;
}

// A request body as a route gets it: sent as text, within the route's cap, read by the server.
json toServer(const json& body, std::size_t cap) {
    // The cap is compared with the serialized text, so quotes, escapes, keys and the encoding of
    // slot data all count towards it. An oversized body is recorded as a failure but still parsed,
    // and an exception from the parser or the decoder around this call reaches the test, which is
    // what the EXPECT_THROW cases rely on.
    const std::string sent = body.dump();
    EXPECT_LE(sent.size(), cap) << "the body is over the route's cap";
    return server::parseBody(sent);
}

// A reply as the game gets it: within its reply cap, read with its nesting limit.
json toGame(const json& body) {
    // The same serialized text is measured and then parsed, so the size check covers what the game
    // would receive.
    const std::string sent = body.dump();
    EXPECT_LE(sent.size(), services::ServerGameServices::kMaxReplyBytes) << "the reply is over the game's cap";
    std::string problem;
    bool refused = false;
    // A reply that can't be parsed gives no value. The failure is recorded with the parser's own
    // explanation and the caller gets a null JSON value to decode, since an ASSERT can't be used
    // in a function that returns something.
    const auto read = services::parseUntrustedJson(sent, "the reply", services::ServerGameServices::kMaxNestingDepth,
                                                   problem, refused);
    EXPECT_TRUE(read) << problem;
    return read.value_or(json());
}

// A slot name of the given size, distinct for each index.
std::string slotName(Size size, int index) { return text(size, "slot", kMaxSlotName - 1, 's') + std::to_string(index); }

// Shared by the reading and writing replies. At the bounds the name is kMaxSlotName - 1 letters
// followed by the index, so it is exactly as long as permitted only while the index has one digit;
// a second digit would put it over.
server::SlotRecord slotRecord(Size size, int index) {
    server::SlotRecord slot;
    slot.name = slotName(size, index);
    slot.version = number(size, 3, std::numeric_limits<std::int64_t>::max());
    slot.data = bytes(size);
    slot.description = text(size, "Stage 12", kMaxSlotDescription, 'd');
    slot.playedMs = number(size, 61000, kMaxPlayedMs);
    slot.modifiedMs = number(size, 1767225600000, std::numeric_limits<std::int64_t>::max());
    slot.device = text(size, "laptop", kMaxSlotDevice, 'v');
    return slot;
}

// Compares the metadata alone, because the list of written slots is sent without data; readSlot
// checks the data itself. These are EXPECTs so that one run reports each field that differs.
void expectSameSlot(const services::SavedGameMetadata& game, const server::SlotRecord& slot) {
    EXPECT_EQ(game.filename, slot.name);
    EXPECT_EQ(game.revision, slot.version);
    EXPECT_EQ(game.description, slot.description);
    EXPECT_EQ(game.totalTimePlayed.count(), slot.playedMs);
    EXPECT_EQ(game.lastModifiedMs, slot.modifiedMs);
    EXPECT_EQ(game.device, slot.device);
}

// The name becomes the end of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
struct Message {
    const char* name;
    std::function<void(Size)> roundTrip;
};

// ---- Requests: the game's encoder, the server's decoder

void deviceSignIn(Size size) {
    const std::string id = text(size, "device-0123456789", kMaxDeviceId, 'i');
    // The ordinary secret is as short as the protocol permits and the other as long, so the two
    // runs cover both ends of its range.
    const std::string secret = text(size, std::string(kMinDeviceSecret, 'k'), kMaxDeviceSecret, 'k');
    const std::string name = text(size, "Ada", kMaxDisplayNameCharacters, 'n');
    const server::DeviceSignIn got =
        server::deviceSignInOf(toServer(services::deviceSignInBody(id, secret, name), server::Api::kSmallBody));
    EXPECT_EQ(got.deviceId, id);
    EXPECT_EQ(got.secret, secret);
    EXPECT_EQ(got.displayName, name);
    // The same request with an empty name: the server's side must see no name at all, not a name
    // of zero length.
    const server::DeviceSignIn unnamed =
        server::deviceSignInOf(toServer(services::deviceSignInBody(id, secret, ""), server::Api::kSmallBody));
    EXPECT_FALSE(unnamed.displayName) << "no name leaves the server to choose one";
}

// A sign-in with a name and password and the credentials given to an account: the game sends both
// alike, and gives no current password (its device signs in afresh when the server asks).
template <class Read>
void nameAndPassword(Size size, Read read) {
    const std::string name = text(size, "ada.lovelace", kMaxLoginName, 'a');
    const std::string password = text(size, "correct horse", kMaxPassword, 'p');
    // `read` is the server's decoder for one of the two requests. The body comes from the same
    // encoder either way, so a key renamed for one request alone would fail in that request's
    // test.
    const auto got = read(toServer(services::passwordBody(name, password), server::Api::kSmallBody));
    EXPECT_EQ(got.name, name);
    EXPECT_EQ(got.password, password);
    // Decided at compile time from the type the decoder returns. A result without this member
    // skips the check, which lets one template serve both requests.
    if constexpr (requires { got.currentPassword; }) {
        EXPECT_FALSE(got.currentPassword);
    }
}

void passwordSignIn(Size size) { nameAndPassword(size, server::passwordSignInOf); }
void credentials(Size size) { nameAndPassword(size, server::credentialsOf); }

void displayName(Size size) {
    // Bounded by kMaxDisplayNameInput, whereas the name in a device sign-in is bounded by
    // kMaxDisplayNameCharacters; each route needs its own case.
    const std::string name = text(size, "Ada L.", kMaxDisplayNameInput, 'n');
    EXPECT_EQ(server::displayNameOf(toServer(services::displayNameBody(name), server::Api::kSmallBody)), name);
}

void score(Size size) {
    const std::int64_t posted = number(size, 12345, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(server::scoreOf(toServer(services::scoreBody(posted), server::Api::kSmallBody)), posted);
}

void slotSet(Size size) {
    std::vector<services::SlotCommit> commits;
    // At the bounds this is the fullest request there is: kMaxSlots slots, each with kMaxSlotData
    // bytes and the longest texts. It shows whether kSlotSetBody leaves room for everything the
    // other bounds permit together.
    for (int i = 0; i < (size == Size::Ordinary ? 2 : kMaxSlots); ++i) {
        services::SlotCommit commit;
        commit.game.filename = slotName(size, i);
        // The ordinary revisions are 0 and 1, so a base version of zero has to arrive as a number
        // and not be taken for a missing one.
        commit.game.revision = number(size, i, std::numeric_limits<std::int64_t>::max());
        // Differs from the description in the update, so the check below can tell which was sent:
        // the update's must win.
        commit.game.description = "before";
        commit.update.description = text(size, "Stage 12", kMaxSlotDescription, 'd');
        commit.update.playedTime = std::chrono::milliseconds(number(size, 61000, kMaxPlayedMs));
        commit.game.device = text(size, "laptop", kMaxSlotDevice, 'v');  // kept: the update names none
        commit.data = bytes(size);
        commits.push_back(commit);
    }
    // The flag is sent both ways, since a reader that ignored it and kept a default would still
    // pass one of the two.
    for (const bool replacing : {false, true}) {
        const server::SlotSetWrite got =
            server::slotSetOf(toServer(services::slotSetBody(commits, replacing), server::Api::kSlotSetBody));
        EXPECT_EQ(got.replacing, replacing);
        // Stops here on a wrong count, because the loop below indexes both lists by the same
        // position. Order counts too: write i must be commit i.
        ASSERT_EQ(got.writes.size(), commits.size());
        for (std::size_t i = 0; i < commits.size(); ++i) {
            const server::SlotWrite& write = got.writes[i];
            const services::SlotCommit& commit = commits[i];
            EXPECT_EQ(write.name, commit.game.filename);
            EXPECT_EQ(write.baseVersion, commit.game.revision);
            EXPECT_EQ(write.data, commit.data);
            EXPECT_EQ(write.description, *commit.update.description);
            EXPECT_EQ(write.playedMs, commit.update.playedTime->count());
            EXPECT_EQ(write.device, commit.game.device);
        }
    }
    // One slot alone fits the route that writes one.
    EXPECT_LE(services::slotWriteBody(commits.front()).dump().size(), server::Api::kSlotBody);
}

// The paths and queries the game asks for, read as the server reads a request target.
void paths(Size size) {
    const std::string board = text(size, "endless", kMaxBoardId, 'b');
    const std::string slot = text(size, "slot.0", kMaxSlotName, 's');
    // The ordinary limit equals the default, which a reader that missed the query could return as
    // well. The run at the bound is the one that shows the number was read from the target.
    const int limit = static_cast<int>(number(size, kDefaultTopLimit, kMaxTopLimit));
    const int radius = static_cast<int>(number(size, 0, kMaxRadius));
    // The route is held by reference because the loop recognises kTopScores and kAroundMe by
    // address. With a copy those comparisons would be false and the query checks would silently be
    // skipped.
    struct Asked {
        const Route& route;
        std::string part;
        std::string target;
    };
    // `part` is what the server must get back out of the path: the board or slot name, or an empty
    // string for a route that takes none.
    const std::vector<Asked> asked = {
        {kPostScore, board, kPostScore.path(board)},
        {kTopScores, board, withQuery(kTopScores.path(board), kLimit, limit)},
        {kAroundMe, board, withQuery(kAroundMe.path(board), kRadius, radius)},
        {kMyRank, board, kMyRank.path(board)},
        {kReadSlot, slot, kReadSlot.path(slot)},
        {kSignInDevice, "", kSignInDevice.path()},
        {kWriteSlotSet, "", kWriteSlotSet.path()},
    };
    for (const Asked& one : asked) {
        SCOPED_TRACE(one.target);
        server::HttpRequest request;
        // Splits the target first, so that the route is matched against the path without its
        // query. Both steps are ASSERTs because the checks after them use their results.
        ASSERT_TRUE(server::readTarget(one.target, request));
        std::string part;
        ASSERT_TRUE(one.route.match(request.path, part));
        EXPECT_EQ(part, one.part);
        if (&one.route == &kTopScores) {
            EXPECT_EQ(server::queryNumber(request, kLimit, kDefaultTopLimit, 1, kMaxTopLimit), limit);
        }
        if (&one.route == &kAroundMe) {
            EXPECT_EQ(server::queryNumber(request, kRadius, kDefaultRadius, 0, kMaxRadius), radius);
        }
    }
    // The realtime database's client asks for ROOT/KEY.json.
    const std::string key = text(size, "version", kMaxRealtimeKey, 'k');
    std::string part;
    // The key must come back without its ".json" ending: the path for "version" ends in
    // "version.json" and yields "version".
    EXPECT_TRUE(kRealtimeValue.match(std::string(kRealtimeRoot) + "/" + key + ".json", part));
    EXPECT_EQ(part, key);
}

// ---- Replies: the server's encoder, the game's decoder

void session(Size size) {
    server::Session given;
    // A token has one fixed length rather than a bound, so it is the same in both runs.
    given.token = std::string(kTokenLength, 'f');
    given.accountId = number(size, 42, std::numeric_limits<std::int64_t>::max());
    given.displayName = text(size, "Ada", kMaxDisplayName, 'n');
    // This and `created` are filled in so that the reply is complete; the checks below don't
    // compare them.
    given.expiresAtMs = 1767225600000;
    given.created = true;
    const auto got = services::sessionOf(toGame(server::sessionJson(given)));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->token, given.token);
    // The server holds account ids as numbers and the game as text, so the largest id must arrive
    // with every digit intact.
    EXPECT_EQ(got->accountId, std::to_string(given.accountId));
    EXPECT_EQ(got->displayName, given.displayName);
}

void account(Size size) {
    server::AccountInfo info;
    info.accountId = number(size, 42, std::numeric_limits<std::int64_t>::max());
    info.displayName = text(size, "Ada", kMaxDisplayName, 'n');
    // An account without a login name is a case of its own: the server has an empty optional, and
    // the game must read that as an empty string.
    for (const bool named : {true, false}) {
        info.loginName = named ? std::optional<std::string>(text(size, "ada", kMaxLoginName, 'a')) : std::nullopt;
        const auto got = services::accountOf(toGame(server::accountJson(info)));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->accountId, std::to_string(info.accountId));
        EXPECT_EQ(got->displayName, info.displayName);
        EXPECT_EQ(got->loginName, info.loginName.value_or(""));
    }
}

void readSlot(Size size) {
    const server::SlotRecord slot = slotRecord(size, 0);
    // `true` puts the data into the reply, which the decoder of a whole slot needs and the
    // metadata comparison doesn't cover.
    const auto got = services::slotWithDataOf(toGame(server::slotJson(slot, true)));
    ASSERT_TRUE(got);
    expectSameSlot(got->game, slot);
    EXPECT_EQ(got->data, slot.data);
}

void writtenSlots(Size size) {
    std::vector<server::SlotRecord> slots;
    for (int i = 0; i < (size == Size::Ordinary ? 1 : kMaxSlots); ++i) slots.push_back(slotRecord(size, i));
    const auto got = services::writtenSlotsOf(toGame(server::slotListJson(slots, false)), slots.size());
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) expectSameSlot((*got)[i], slots[i]);
    // The result is dropped on purpose: the size and parsing checks inside toGame are the test
    // here.
    toGame(server::slotListJson(slots, true));  // the previous slots, with their data, fit the game's cap
}

void page(Size size) {
    server::BoardPage given;
    given.playerCount = number(size, 3, std::numeric_limits<int>::max());
    // Each entry differs from its neighbours, so a changed order shows. Ordinarily they are rank
    // 1, account 100, score 1000, then 2, 101, 999, then 3, 102, 998. At the bounds ranks and
    // scores count down from their maximum, which keeps them distinct without overflowing.
    for (int i = 0; i < (size == Size::Ordinary ? 3 : kMaxTopLimit); ++i)
        given.entries.push_back({number(size, i + 1, std::numeric_limits<int>::max() - i), 100 + i,
                                 text(size, "Ada", kMaxDisplayName, 'n'),
                                 number(size, 1000 - i, std::numeric_limits<std::int64_t>::max() - i)});
    // The decoder gives a pair: the number of players on the board, then the entries of this page.
    // The first can be larger than the size of the second.
    const auto got = services::pageOf(toGame(server::pageJson(given)));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first, given.playerCount);
    ASSERT_EQ(got->second.size(), given.entries.size());
    for (std::size_t i = 0; i < given.entries.size(); ++i) {
        EXPECT_EQ(got->second[i].rank, given.entries[i].rank);
        EXPECT_EQ(got->second[i].userId, std::to_string(given.entries[i].accountId));
        EXPECT_EQ(got->second[i].userName, given.entries[i].displayName);
        EXPECT_EQ(got->second[i].value, given.entries[i].score);
    }
}

void refusal(Size size) {
    const std::string message = text(size, "no such slot", 200, 'e');
    for (const bool reauthenticate : {false, true}) {
        // For false the field is left out altogether, so this also checks that the game reads a
        // missing field as no request to sign in again.
        const json extra = reauthenticate ? json{{kReauthenticate, true}} : json::object();
        const services::Refusal got = services::refusalOf(toGame(server::errorJson(message, extra)));
        EXPECT_EQ(got.message, message);
        EXPECT_EQ(got.reauthenticate, reauthenticate);
    }
}

void rank(Size size) {
    server::PlayerRank given;
    given.score = number(size, 4321, std::numeric_limits<std::int64_t>::max());
    // Ranks and player counts are tested up to the largest int, while the score uses the full 64
    // bits.
    given.rank = number(size, 2, std::numeric_limits<int>::max());
    given.playerCount = number(size, 9, std::numeric_limits<int>::max());
    const auto got = services::rankOf(toGame(server::rankJson(given)));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->score, given.score);
    EXPECT_EQ(got->rank, given.rank);
    EXPECT_EQ(got->playerCount, given.playerCount);
}

// A round-trip function runs only if it has a row here, so a new message needs both.
const Message kMessages[] = {
    {"DeviceSignIn", deviceSignIn},
    {"PasswordSignIn", passwordSignIn},
    {"Credentials", credentials},
    {"DisplayName", displayName},
    {"Score", score},
    {"SlotSet", slotSet},
    {"Paths", paths},
    {"Session", session},
    {"Account", account},
    {"ReadSlot", readSlot},
    {"WrittenSlots", writtenSlots},
    {"Page", page},
    {"Rank", rank},
    {"Refusal", refusal},
};

// The parameterised tests run under the suite name EveryMessage/WireProtocol, so the plain TESTs
// below can use the name WireProtocol without clashing with this fixture.
class WireProtocol : public ::testing::TestWithParam<Message> {};

TEST_P(WireProtocol, RoundTripsThroughBothSides) {
    // A failed ASSERT leaves only the round-trip function, so the run at the bounds still takes
    // place after a failure with ordinary values. The trace tells which of the two failed.
    for (const Size size : {Size::Ordinary, Size::AtBounds}) {
        SCOPED_TRACE(size == Size::Ordinary ? "ordinary values" : "every field at its bound");
        GetParam().roundTrip(size);
    }
}

// Names each test after its message, as in RoundTripsThroughBothSides/SlotSet, where the default
// would be its position in the table.
INSTANTIATE_TEST_SUITE_P(EveryMessage, WireProtocol, ::testing::ValuesIn(kMessages),
                         [](const ::testing::TestParamInfo<Message>& info) { return std::string(info.param.name); });

// One past a bound: what the game would send is refused by the server, and what the server
// would send is refused by the game, so neither side holds a wider bound than the protocol.
TEST(WireProtocol, OnePastABoundIsRefusedByTheReader) {
    const std::string longName(kMaxDisplayName + 1, 'n');
    // The id is at its longest and the secret at its shortest, both accepted, so the name is the
    // one field out of range. The server refuses by throwing BadRequest; the game's decoders
    // refuse by returning nothing.
    EXPECT_THROW(
        server::deviceSignInOf(toServer(
            services::deviceSignInBody(std::string(kMaxDeviceId, 'i'), std::string(kMinDeviceSecret, 'k'), longName),
            server::Api::kSmallBody)),
        server::BadRequest);
    server::SlotRecord slot = slotRecord(Size::Ordinary, 0);
    slot.description = std::string(kMaxSlotDescription + 1, 'd');
    EXPECT_FALSE(services::slotWithDataOf(toGame(server::slotJson(slot, true))));
    // Starts again from an ordinary slot, so that the long description can't be the reason for
    // this refusal.
    slot = slotRecord(Size::Ordinary, 0);
    slot.data.assign(kMaxSlotData + 1, 1);
    EXPECT_FALSE(services::slotWithDataOf(toGame(server::slotJson(slot, true))));
    server::Session given;
    given.token = std::string(kTokenLength, 'f');
    given.accountId = 1;
    given.displayName = longName;
    EXPECT_FALSE(services::sessionOf(toGame(server::sessionJson(given))));
    services::SlotCommit commit;
    commit.game.filename = std::string(kMaxSlotName + 1, 's');
    EXPECT_THROW(server::slotSetOf(toServer(services::slotSetBody({commit}, false), server::Api::kSlotSetBody)),
                 server::BadRequest);
}

// A refusal whose reauthenticate field is not true or false asks nothing: the worker answers the
// refusal as it came, and neither throws nor signs in again.
TEST(WireProtocol, AReauthenticationFieldOfAnotherTypeAsksNothing) {
    // Declared before the fake server, whose handler holds a reference to it, so it outlives that
    // server.
    int deviceSignIns = 0;
    servicestest::LocalHttpServer fake([&](httplib::Server& http) {
        http.Post(std::string(kSignInDevice.prefix), [&](const httplib::Request&, httplib::Response& answer) {
            ++deviceSignIns;
            server::Session session;
            session.token = std::string(kTokenLength, 'a');
            session.accountId = 7;
            session.displayName = "Ada";
            answer.set_content(server::sessionJson(session).dump(), std::string(kJsonType));
        });
        http.Get(std::string(kAccount.prefix), [](const httplib::Request&, httplib::Response& answer) {
            answer.set_content(server::accountJson({7, "Ada", std::nullopt}).dump(), std::string(kJsonType));
        });
        // Refuses each change of name with "yes" where true or false belongs. If the worker took
        // that for true it would sign in again, and the counter would show it.
        http.Put(std::string(kSetDisplayName.prefix), [](const httplib::Request&, httplib::Response& answer) {
            answer.status = kForbidden;
            answer.set_content(json{{kError, "sign in again"}, {kReauthenticate, "yes"}}.dump(),
                               std::string(kJsonType));
        });
    });
    services::ServerGameServices::Worker worker({fake.url(), "", std::chrono::milliseconds(5000)}, "", "Ada");
    // The first and only sign-in expected; it gives the worker the session that the next request
    // uses.
    ASSERT_TRUE(worker.signInDevice().ok);
    const json body = services::displayNameBody("Lovelace");
    // Declared outside the macro so that the checks after it can read what the call returned.
    services::Reply reply;
    EXPECT_NO_THROW(reply = worker.session(kSetDisplayName.method, kSetDisplayName.path(), &body));
    EXPECT_EQ(reply.status, kForbidden);
    // Still the one sign-in made above; 2 would mean that the refusal had set off another.
    EXPECT_EQ(deviceSignIns, 1);
    EXPECT_FALSE(services::refusalOf(reply.body).reauthenticate);
}

// The game sends "Bearer TOKEN"; the scheme's name is case-insensitive, so other clients' spellings
// are the same session, and anything but a whole token is none.
TEST(WireProtocol, TheSessionTokenIsReadWhateverTheSchemesCase) {
    const std::string token(kTokenLength, 'a');
    // An empty `read` means that no token is found. The refused headers each break one rule:
    // another scheme, no space after the scheme, a token one character short, a token in capitals
    // (only the scheme ignores case), and a header shorter than the scheme's own name.
    const struct {
        std::string header;
        std::string read;
    } cases[] = {
        {std::string(kBearer) + token, token},
        {"bearer " + token, token},
        {"BEARER " + token, token},
        {"Basic " + token, ""},
        {"Bearer" + token, ""},
        {"Bearer " + token.substr(1), ""},
        {"Bearer " + std::string(kTokenLength, 'A'), ""},
        {"Bear", ""},
    };
    for (const auto& one : cases) {
        server::HttpRequest request;
        request.headers.emplace_back(std::string(kAuthorization), one.header);
        EXPECT_EQ(server::bearerToken(request), one.read) << one.header;
    }
}

}  // namespace
