// Saved-game slots through the API: writes that name the version they replace, conflicts answered
// with the server's copy, a set committed whole or not at all, the slot limit and body caps.
#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "protocol/Bounds.h"
#include "server/support/Crypto.h"

namespace servertest {
namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

nlohmann::json slotBody(std::int64_t base, const std::string& payload, std::int64_t playedMs = 1000) {
    return {{"base_version", base},
            {"data", server::base64Encode(bytes(payload))},
            {"description", "Saved game at noon"},
            {"played_ms", playedMs}};
}

std::string dataOf(const Answer& answer) {
    const auto decoded = server::base64Decode(answer.body["data"].get<std::string>());
    return decoded ? std::string(decoded->begin(), decoded->end()) : "(not Base64)";
}

TEST(SlotsApi, WritesNameTheVersionTheyReplaceAndConflictsAnswerTheServersCopy) {
    ServerHarness harness;
    const std::string token = harness.newPlayer("Ann")["token"];
    const std::string slot = "/v1/slots/upl8wse9ds3sfsd2.icfg";
    ASSERT_EQ(harness.call("GET", slot, nullptr, token).status, 404);

    struct Case {
        const char* what;
        std::int64_t base;
        std::string payload;
        int status;
        std::int64_t versionAfter;  // the stored version once the write has been answered
        std::string dataAfter;
    };
    const Case cases[] = {
        {"first write", 0, "000000012345", 200, 1, "000000012345"},
        {"second write on version 1", 1, "000000023456", 200, 2, "000000023456"},
        {"a write from a stale version", 1, "000000000001", 409, 2, "000000023456"},
        {"a first write of a slot that exists", 0, "000000000002", 409, 2, "000000023456"},
        {"a version never given", 7, "000000000003", 409, 2, "000000023456"},
        {"write on the current version", 2, "", 200, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call("PUT", slot, slotBody(c.base, c.payload), token);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        if (c.status == 200) {
            EXPECT_EQ(answer.body["version"], c.versionAfter);
        }
        if (c.status == 409) {
            ASSERT_EQ(answer.body["conflicts"].size(), 1u) << answer.text;
            const nlohmann::json& copy = answer.body["conflicts"][0];
            EXPECT_EQ(copy["version"], c.versionAfter);
            EXPECT_EQ(copy["played_ms"], 1000);
            const auto decoded = server::base64Decode(copy["data"].get<std::string>());
            ASSERT_TRUE(decoded);
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.dataAfter);
        }
        const Answer read = harness.call("GET", slot, nullptr, token);
        ASSERT_EQ(read.status, 200) << read.text;
        EXPECT_EQ(read.body["version"], c.versionAfter);
        EXPECT_EQ(dataOf(read), c.dataAfter);
    }
    // Another account sees none of it.
    const std::string other = harness.newPlayer("Ben")["token"];
    EXPECT_EQ(harness.call("GET", slot, nullptr, other).status, 404);
    EXPECT_TRUE(harness.call("GET", "/v1/slots", nullptr, other).body["slots"].empty());
}

TEST(SlotsApi, ASetIsCommittedWholeOrNotAtAll) {
    ServerHarness harness;
    const std::string token = harness.newPlayer("Cid")["token"];
    const char* names[] = {"upl8wse9ds3sfsd2.icfg", "csz4d17jugbmp0y7u8dazq.icfg", "SSwpqa9l3zsd1d1xsd9g0vfxS.icfg",
                           "BBwpqa9l3zsd1d1xsd9g0vfxB.icfg"};
    auto setOf = [&](std::int64_t base, const std::string& payload, int staleIndex = -1) {
        nlohmann::json slots = nlohmann::json::array();
        for (int i = 0; i < 4; ++i) {
            nlohmann::json item = slotBody(i == staleIndex ? base - 1 : base, payload + names[i]);
            item["name"] = names[i];
            slots.push_back(item);
        }
        return nlohmann::json{{"slots", slots}};
    };
    const Answer first = harness.call("PUT", "/v1/slots", setOf(0, "one:"), token);
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.body["slots"].size(), 4u);

    // The last slot of the set is stale: nothing of the set is written.
    const Answer refused = harness.call("PUT", "/v1/slots", setOf(1, "two:", 3), token);
    EXPECT_EQ(refused.status, 409) << refused.text;
    ASSERT_EQ(refused.body["conflicts"].size(), 1u);
    EXPECT_EQ(refused.body["conflicts"][0]["name"], names[3]);
    for (const char* name : names) {
        const Answer read = harness.call("GET", std::string("/v1/slots/") + name, nullptr, token);
        EXPECT_EQ(read.body["version"], 1) << name;
        EXPECT_EQ(dataOf(read), std::string("one:") + name);
    }
    const Answer second = harness.call("PUT", "/v1/slots", setOf(1, "two:"), token);
    EXPECT_EQ(second.status, 200) << second.text;
    const Answer list = harness.call("GET", "/v1/slots", nullptr, token);
    ASSERT_EQ(list.body["slots"].size(), 4u);
    for (const auto& slot : list.body["slots"]) {
        EXPECT_EQ(slot["version"], 2);
        EXPECT_FALSE(slot.contains("data"));  // the list carries no payloads
    }
}

// A replacing set keeps the set it replaced (with its device) as the previous slots; a refused
// replace keeps nothing new; the next ordinary write, of a set or of one slot, drops them.
TEST(SlotsApi, AReplacingSetKeepsThePreviousSlotsUntilTheNextOrdinaryWrite) {
    ServerHarness harness;
    const std::string token = harness.newPlayer("Dee")["token"];
    const char* names[] = {"a", "b"};
    auto setOf = [&](std::int64_t base, const std::string& payload, const std::string& device, bool replace) {
        nlohmann::json slots = nlohmann::json::array();
        for (const char* name : names) {
            nlohmann::json item = slotBody(base, payload + name);
            item["name"] = name;
            item["device"] = device;
            slots.push_back(item);
        }
        return nlohmann::json{{"slots", slots}, {"replace", replace}};
    };
    auto previous = [&] { return harness.call("GET", "/v1/previous-slots", nullptr, token).body["slots"]; };
    ASSERT_EQ(harness.call("PUT", "/v1/slots", setOf(0, "old:", "desk", false), token).status, 200);
    EXPECT_TRUE(previous().empty());
    EXPECT_EQ(harness.call("GET", "/v1/slots/a", nullptr, token).body["device"], "desk");

    ASSERT_EQ(harness.call("PUT", "/v1/slots", setOf(1, "new:", "laptop", true), token).status, 200);
    const nlohmann::json kept = previous();
    ASSERT_EQ(kept.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(kept[i]["name"], names[i]);
        EXPECT_EQ(kept[i]["version"], 1);
        EXPECT_EQ(kept[i]["device"], "desk");
        EXPECT_EQ(dataOf(Answer{200, kept[i], "", {}}), std::string("old:") + names[i]);
    }
    EXPECT_EQ(dataOf(harness.call("GET", "/v1/slots/b", nullptr, token)), "new:b");

    // A stale replace is refused whole and leaves the kept set as it was.
    EXPECT_EQ(harness.call("PUT", "/v1/slots", setOf(1, "x:", "phone", true), token).status, 409);
    EXPECT_EQ(previous(), kept);
    EXPECT_EQ(harness.call("PUT", "/v1/slots", setOf(2, "x:", "phone", false), token).status, 200);
    EXPECT_TRUE(previous().empty());

    // The single-slot rewrite drops them too.
    ASSERT_EQ(harness.call("PUT", "/v1/slots", setOf(3, "y:", "phone", true), token).status, 200);
    EXPECT_EQ(previous().size(), 2u);
    ASSERT_EQ(harness.call("PUT", "/v1/slots/a", slotBody(4, "z"), token).status, 200);
    EXPECT_TRUE(previous().empty());
    EXPECT_EQ(harness.call("GET", "/v1/slots/a", nullptr, token).body["device"], "");
    EXPECT_EQ(harness
                  .call("PUT", "/v1/slots",
                        nlohmann::json{{"slots", setOf(5, "w", "", false)["slots"]}, {"replace", 1}}, token)
                  .status,
              400);
}

TEST(SlotsApi, RefusesBadBodiesTooLargeBodiesAndAFifthSlot) {
    ServerHarness harness;
    const std::string token = harness.newPlayer("Dee")["token"];
    for (const char* name : {"a", "b", "c", "d"})
        ASSERT_EQ(harness.call("PUT", std::string("/v1/slots/") + name, slotBody(0, name), token).status, 200);

    // Well above the route's cap: answered 413 before the body is read, and the answer arrives.
    const std::string huge(protocol::kMaxSlotData * 5 / 4, 'x');
    std::string deep = "{\"base_version\": 0, \"data\": \"\", \"x\": ";
    for (int i = 0; i < 40; ++i) deep += "[";
    for (int i = 0; i < 40; ++i) deep += "]";
    deep += "}";
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"a fifth slot", "/v1/slots/e", slotBody(0, "e").dump(), 422},
        {"a body above the route's cap", "/v1/slots/a", slotBody(1, huge).dump(), 413},
        // 640 KiB is 1 byte past a whole number of Base64 groups: the two bytes that still fit
        // its Base64 length are counted too.
        {"data of 640 KiB and 1 byte", "/v1/slots/a", slotBody(1, std::string(protocol::kMaxSlotData + 1, 'x')).dump(),
         400},
        {"data of 640 KiB and 2 bytes", "/v1/slots/a", slotBody(1, std::string(protocol::kMaxSlotData + 2, 'x')).dump(),
         400},
        {"data that is not Base64", "/v1/slots/a", R"({"base_version": 1, "data": "%%%"})", 400},
        {"nesting 40 deep", "/v1/slots/a", deep, 400},
        {"not JSON", "/v1/slots/a", "{\"base_version\": ", 400},
        {"a negative version", "/v1/slots/a", slotBody(-1, "a").dump(), 400},
        {"a slot name with a space", "/v1/slots/a%20b", slotBody(0, "a").dump(), 404},
        {"a description too long", "/v1/slots/a",
         nlohmann::json{{"base_version", 1}, {"data", ""}, {"description", std::string(300, 'd')}}.dump(), 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.client().call("PUT", c.path, c.body, token);
        EXPECT_EQ(answer.status, c.status) << answer.text.substr(0, 200);
    }
    const Answer read = harness.call("GET", "/v1/slots/a", nullptr, token);
    EXPECT_EQ(read.body["version"], 1);
    EXPECT_EQ(dataOf(read), "a");
    EXPECT_EQ(harness.call("GET", "/v1/slots", nullptr, token).body["slots"].size(), 4u);
    // Exactly 640 KiB is taken, alone and as each slot of a full set.
    const std::string whole(protocol::kMaxSlotData, 'w');
    ASSERT_EQ(harness.call("PUT", "/v1/slots/a", slotBody(1, whole), token).status, 200);
    EXPECT_EQ(dataOf(harness.call("GET", "/v1/slots/a", nullptr, token)), whole);
    nlohmann::json set = nlohmann::json::array();
    for (const char* name : {"a", "b", "c", "d"}) {
        nlohmann::json item = slotBody(std::string(name) == "a" ? 2 : 1, whole);
        item["name"] = name;
        set.push_back(item);
    }
    EXPECT_EQ(harness.call("PUT", "/v1/slots", nlohmann::json{{"slots", set}}, token).status, 200);
}

}  // namespace
}  // namespace servertest
