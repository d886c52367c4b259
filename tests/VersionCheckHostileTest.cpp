// The version check against hostile databases, in the online component's own scene: a reply
// nested past the reader's limit is refused with an error-log line and leaves the game as it was,
// and quitting while a server drips its reply does not wait for it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "DrippingServer.h"
#include "ServicesFixture.h"

namespace {

using namespace servicestest;
using namespace std::chrono_literals;

std::string readErrorLog(const std::string& path) {
    return engine::fileExists(path) ? engine::readWholeFile(path) : "";
}

class VersionCheckDeepReply : public ServicesScene {};

TEST_F(VersionCheckDeepReply, IsRefusedWithALogLineAndNoPopup) {
    // 150,000 levels in 300 KB: copying such a tree overflows the worker thread's stack.
    writeDatabase(R"({"ZQVersion": )" + std::string(150000, '[') + std::string(150000, ']') + "}");
    startSignedIn();
    ASSERT_TRUE(runUntil([this] { return online_->database()->readsInFlight() == 0; }, 3000));
    step(2);
    EXPECT_EQ(online_->lastVersionOffer(), "");
    EXPECT_FALSE(shown("SprVersionUP1"));
    EXPECT_FALSE(shown("SprVersionUP2"));
    const std::string log = readErrorLog(dataFile("/ErrorLog.log"));
    EXPECT_NE(log.find("GameGoogleManager::VersionCheck  Error=database document "), std::string::npos) << log;
    EXPECT_NE(log.find("deeper than 64 levels"), std::string::npos) << log;
    EXPECT_TRUE(online_->GAuthented);
}

class VersionCheckDripping : public ServicesScene {
protected:
    void configure(persist::BuildConfig& config) override {
        server_ = std::make_unique<DrippingServer>(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 7\r\n\r\n\"9.0.0\"", 0, 2s);
        config.databaseUrl = server_->url();
    }
    void TearDown() override {
        ServicesScene::TearDown();
        server_.reset();
    }
    std::unique_ptr<DrippingServer> server_;
};

TEST_F(VersionCheckDripping, QuittingDuringTheReadDoesNotWaitForIt) {
    startSignedIn();
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (server_->bytesSent() == 0 && std::chrono::steady_clock::now() < giveUp) {
        step();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GT(server_->bytesSent(), 0u);
    ASSERT_EQ(online_->database()->readsInFlight(), 1);
    const auto start = std::chrono::steady_clock::now();
    scene_.reset();
    // The reply would take minutes and the read's own deadline is 5 s; a correctness bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

}  // namespace
