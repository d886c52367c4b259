// The realtime database reader: documents, HTTP replies, time-outs and hostile replies.
#include "services/RealtimeDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DrippingServer.h"
#include "LocalHttpServer.h"
#include "ServicesFixture.h"
#include "engine/AtomicFile.h"
#include "engine/Scene.h"
#include "services/CompletionQueue.h"

namespace {

using namespace servicestest;
using namespace std::chrono_literals;
using services::RealtimeDatabase;

class DatabaseDocument : public testing::Test {
protected:
    void SetUp() override {
        folder_ = freshFolder("database");
        fs::create_directories(folder_ / "assets");
    }
    void TearDown() override { fs::remove_all(folder_); }
    void write(const std::string& text) {
        engine::writeFileAtomically((folder_ / "assets" / "db.json").string(), text);
    }
    services::DatabaseReadResult read(const std::string& url, const std::string& key = "ZQVersion") {
        return RealtimeDatabase::readNow(url, folder_.string(), key, 1s);
    }
    fs::path folder_;
};

TEST_F(DatabaseDocument, RelativeAndAbsoluteAddressesReadTheKeyBelowTheRoot) {
    write(R"({"ZQVersion": "1.4.0", "Other": 3})");
    for (const std::string& url :
         {std::string("file://assets/db.json"), "file://" + (folder_ / "assets/db.json").string()}) {
        const auto result = read(url);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_TRUE(result.snapshot.exists);
        EXPECT_EQ(result.snapshot.text(), "1.4.0");
    }
    EXPECT_EQ(read("file://assets/db.json", "Other").snapshot.text(), "3");
}

TEST_F(DatabaseDocument, AMissingKeyOrNullIsAValuelessSuccess) {
    for (const char* doc : {R"({"Other": 1})", R"({"ZQVersion": null})", "[1, 2]", "\"text\""}) {
        write(doc);
        const auto result = read("file://assets/db.json");
        EXPECT_TRUE(result.ok) << doc;
        EXPECT_FALSE(result.snapshot.exists) << doc;
        EXPECT_EQ(result.snapshot.text(), "");
    }
}

TEST_F(DatabaseDocument, UnreadableDocumentsFailWithAReason) {
    write("{ \"ZQVersion\": ");
    EXPECT_NE(read("file://assets/db.json").error.find("not JSON"), std::string::npos);
    EXPECT_NE(read("file://assets/none.json").error.find("cannot open"), std::string::npos);
    write(std::string(RealtimeDatabase::kMaxDocumentBytes + 10, ' '));
    EXPECT_NE(read("file://assets/db.json").error.find("larger than"), std::string::npos);
    EXPECT_FALSE(read("gopher://x/").ok);
    EXPECT_FALSE(read("file://assets/db.json", "../secret").ok);
    EXPECT_FALSE(read("file://assets/db.json", "").ok);
}

// Nesting past the limit is refused (with a reason, marked as refused) before a tree is built: a
// tree that deep crashes the worker thread when it is copied.
struct NestingCase {
    const char* name;
    std::string document;  // what the file holds; the HTTP reply is the same text
    bool accepted;
};

std::string nested(int levels, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(levels), '[') + inner +
           std::string(static_cast<std::size_t>(levels), ']');
}

std::string nestedObjects(int levels) {
    std::string text;
    for (int k = 0; k < levels; ++k) text += "{\"a\":";
    return text + "1" + std::string(static_cast<std::size_t>(levels), '}');
}

const std::vector<NestingCase> kNestingCases{
    {"AtTheLimit", R"({"ZQVersion": )" + nested(RealtimeDatabase::kMaxNestingDepth - 1) + "}", true},
    {"OnePastTheLimit", R"({"ZQVersion": )" + nested(RealtimeDatabase::kMaxNestingDepth) + "}", false},
    {"ObjectsPastTheLimit", nestedObjects(RealtimeDatabase::kMaxNestingDepth + 1), false},
    {"HugeAndBalanced", nested(150000), false},
    {"HugeAndOpen", std::string(300000, '['), false},
    {"DeepInsideAnotherKey", R"({"ZQVersion": "1.0.0", "Other": )" + nested(150000) + "}", false},
    {"BracketsInAStringAreText", R"({"ZQVersion": ")" + std::string(100000, '[') + R"("})", true},
};

class DatabaseNesting : public DatabaseDocument, public testing::WithParamInterface<NestingCase> {};

TEST_P(DatabaseNesting, DeepDocumentsAndRepliesAreRefusedBeforeParsing) {
    const NestingCase& c = GetParam();
    write(c.document);
    // Over HTTP the reply is the value itself; the same text nests as deep there.
    LocalHttpServer server([&c](httplib::Server& s) {
        s.Get("/ZQVersion.json", [&c](const httplib::Request&, httplib::Response& res) {
            res.set_content(c.document, "application/json");
        });
    });
    for (const std::string& url : {std::string("file://assets/db.json"), server.url()}) {
        const auto result = read(url);
        if (c.accepted) {
            ASSERT_TRUE(result.ok) << url << ": " << result.error;
            EXPECT_TRUE(result.snapshot.exists) << url;
            EXPECT_FALSE(result.snapshot.text().empty()) << url;
        } else {
            EXPECT_FALSE(result.ok) << url;
            EXPECT_TRUE(result.refused) << url;
            EXPECT_NE(result.error.find("deeper than 64 levels"), std::string::npos) << url << ": " << result.error;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DatabaseNesting, testing::ValuesIn(kNestingCases),
                         [](const auto& info) { return std::string(info.param.name); });

class DatabaseHttp : public DatabaseDocument {};

TEST_F(DatabaseHttp, AGetOfTheKeysJsonGivesItsValue) {
    LocalHttpServer server([](httplib::Server& s) {
        s.Get("/ZQVersion.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"("2.1.0")", "application/json");
        });
        s.Get("/base/ZQVersion.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"nested": true})", "application/json");
        });
    });
    auto result = read(server.url());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.snapshot.text(), "2.1.0");
    result = read(server.url() + "/base");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.snapshot.text(), R"({"nested":true})");
}

TEST_F(DatabaseHttp, ErrorRepliesSlowRepliesAndHugeRepliesFail) {
    LocalHttpServer server([](httplib::Server& s) {
        s.Get("/missing/ZQVersion.json", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        s.Get("/garbage/ZQVersion.json",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>", "text/html"); });
        s.Get("/slow/ZQVersion.json", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(600ms);
            res.set_content(R"("1.0.0")", "application/json");
        });
        s.Get("/huge/ZQVersion.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(RealtimeDatabase::kMaxDocumentBytes * 2, '1'), "application/json");
        });
    });
    EXPECT_NE(read(server.url() + "/missing").error.find("404"), std::string::npos);
    EXPECT_NE(read(server.url() + "/garbage").error.find("not JSON"), std::string::npos);
    const auto slow = RealtimeDatabase::readNow(server.url() + "/slow", "", "ZQVersion", 200ms);
    EXPECT_FALSE(slow.ok);
    EXPECT_NE(slow.error.find("failed"), std::string::npos) << slow.error;
    EXPECT_NE(read(server.url() + "/huge").error.find("larger than"), std::string::npos);
}

// A server that sends one byte every 2 s never trips a per-read time-out; the whole read has one
// deadline, from the status line to the last byte of the body.
const std::string kDrippedReply =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 7\r\n\r\n\"1.0.0\"";

struct DripCase {
    const char* name;
    std::size_t sentAtOnce;  // the bytes before the drip starts
};

const std::vector<DripCase> kDripCases{
    {"FromTheStatusLine", 0},
    {"InTheBody", kDrippedReply.size() - 6},
};

class DatabaseDrip : public testing::TestWithParam<DripCase> {};

TEST_P(DatabaseDrip, TheReadEndsAtItsDeadline) {
    DrippingServer server(kDrippedReply, GetParam().sentAtOnce, 2s);
    const auto start = std::chrono::steady_clock::now();
    // Each byte comes well within the 5 s that a single socket read may wait.
    const auto result = RealtimeDatabase::readNow(server.url(), "", "ZQVersion", 5s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.refused);
    EXPECT_NE(result.error.find("within 5000 ms"), std::string::npos) << result.error;
    // The whole reply would take minutes; a correctness bound, not a speed figure.
    EXPECT_LT(took, 7s);
    EXPECT_LT(server.bytesSent(), kDrippedReply.size());
}

// Closing the database (as quitting does) cuts off a read in progress instead of waiting for it,
// whether the read has reached the server yet or not; its result is dropped.
TEST_P(DatabaseDrip, ClosingDuringTheReadReturnsAtOnceAndDropsTheResult) {
    for (const bool waitForTheFirstByte : {false, true}) {
        DrippingServer server(kDrippedReply, GetParam().sentAtOnce, 2s);
        engine::Scene scene;
        services::CompletionQueue queue(scene);
        bool completed = false;
        auto database = std::make_unique<RealtimeDatabase>(queue, server.url(), "");
        database->getValueOnce("ZQVersion", [&](const services::DatabaseReadResult&) { completed = true; });
        if (waitForTheFirstByte) {
            const auto giveUp = std::chrono::steady_clock::now() + 10s;
            while (server.bytesSent() == 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(1ms);
            ASSERT_GT(server.bytesSent(), 0u);
        }
        const auto start = std::chrono::steady_clock::now();
        database.reset();
        // Well inside the read's own 5 s deadline: closing does not wait for the network.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << waitForTheFirstByte;
        scene.step(1.0 / 60);
        EXPECT_FALSE(completed);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DatabaseDrip, testing::ValuesIn(kDripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A cut-off shuts the socket, perhaps while the request is still being written; the write must
// fail, not raise SIGPIPE and end the process (the client library sends without MSG_NOSIGNAL).
TEST(DatabaseCutOff, ClosingAsTheRequestIsSentEndsTheReadNotTheProcess) {
    engine::Scene scene;
    services::CompletionQueue queue(scene);
    for (int round = 0; round < 100; ++round) {
        DrippingServer server(kDrippedReply, 0, 2s);
        RealtimeDatabase database(queue, server.url(), "");
        database.getValueOnce("ZQVersion", [](const services::DatabaseReadResult&) {});
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 20)));
    }
    scene.step(1.0 / 60);
}

TEST(DatabaseWorker, TheResultReachesTheMainThreadThroughTheScene) {
    const fs::path folder = freshFolder("database-worker");
    fs::create_directories(folder / "assets");
    engine::writeFileAtomically((folder / "assets" / "db.json").string(), R"({"ZQVersion": "3.0.0"})");
    engine::Scene scene;
    services::CompletionQueue queue(scene);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::string value;
    bool onMainThread = false;
    {
        RealtimeDatabase database(queue, "file://assets/db.json", folder.string());
        database.getValueOnce("ZQVersion", [&](const services::DatabaseReadResult& result) {
            value = result.snapshot.text();
            onMainThread = std::this_thread::get_id() == mainThread;
        });
        // Generous: a loaded machine may be slow to run the worker thread.
        for (int k = 0; k < 20000 && database.readsInFlight() > 0; ++k) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(value, "");  // nothing runs until the main thread steps the scene
        scene.step(1.0 / 60);
    }
    EXPECT_EQ(value, "3.0.0");
    EXPECT_TRUE(onMainThread);
    EXPECT_THROW(RealtimeDatabase(queue, "file://x", "").getValueOnce("a.b", nullptr), std::invalid_argument);
    fs::remove_all(folder);
}

}  // namespace
