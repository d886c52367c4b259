// The realtime database reader: documents, HTTP replies, time-outs and hostile replies.
#include "services/RealtimeDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    for (const std::string& url : {std::string("file://assets/db.json"), "file://" + (folder_ / "assets/db.json").string()}) {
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
        s.Get("/garbage/ZQVersion.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>", "text/html");
        });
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
