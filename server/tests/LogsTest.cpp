// The server's log as an operator reads and rotates it: a file only its group may read, a level,
// the access lines off unless sampled, reopened on SIGHUP, and one line per event, an outage
// of PostgreSQL included.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "ServerHarness.h"
#include "server/support/Log.h"

namespace servertest {
namespace {

using namespace std::chrono_literals;

// A newline at the end of the text adds no empty last line, so the size is the number of lines
// written.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

TEST(Logs, TheFileIsCreatedForTheServersGroupOnlyAndEveryLineIsOneEvent) {
    const std::filesystem::path folder = makeTempFolder("lumen-log");
    const std::string path = (folder / "server.log").string();
    ASSERT_TRUE(server::setLogFile(path));
    // The message has a line break and a tab inside and a line break at its end. The inner break
    // must become " | " and the last one must vanish, leaving one line in the file.
    server::logWarning(
        "cannot connect to PostgreSQL: connection to server failed: No such file\n\tIs the server "
        "running locally?\r\n");
    server::setLogFile("");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits. 0640 lets the owner read and write, the group read, and
    // others do nothing.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    const std::vector<std::string> lines = linesOf(readText(path));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("No such file | Is the server running locally?"), std::string::npos) << lines[0];
    // Shows that the trailing break left neither a separator nor a carriage return.
    EXPECT_EQ(lines[0].back(), '?');
    std::filesystem::remove_all(folder);
}

TEST(Logs, TheLevelDropsLinesBelowItAndTheAccessLogIsOffUnlessSampled) {
    // `sample` logs one request in that many, and 0 logs none: with 5, ten requests give 10 / 5 =
    // 2 lines. Access lines are info lines, so the level "warning" drops them even with a sample
    // of 1.
    struct Case {
        const char* level;
        int sample;
        bool startLogged;      // an info line
        std::size_t requests;  // of the 10 made, the lines
    };
    const Case cases[] = {
        {"info", 0, true, 0},
        {"info", 1, true, 10},
        {"info", 5, true, 2},
        {"warning", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + ", one in " + std::to_string(c.sample));
        ServerHarness harness([&](server::ServerConfig& config) {
            config.logLevel = c.level;
            config.accessLogSample = c.sample;
        });
        for (int i = 0; i < 10; ++i) ASSERT_EQ(harness.call("GET", "/v1/db/ZQVersion.json").status, 200);
        const std::string log = harness.log();
        EXPECT_EQ(log.find("lumen-server serving") != std::string::npos, c.startLogged) << log;
        // The space after 200 makes the match cover the whole status field of the access line.
        EXPECT_EQ(count(log, "GET /v1/db/ZQVersion.json 200 "), c.requests) << log;
    }
    EXPECT_THROW(server::ServerConfig::parse("[log]\nlevel = \"debug\"\n", "t.toml"), server::ConfigError);
}

TEST(Logs, SighupOpensTheLogFileAgainAfterARotation) {
    const std::filesystem::path folder = makeTempFolder("lumen-log");
    server::ServerConfig config = testConfig(sharedPostgres(), sharedRedis(), folder);
    // Every request must leave a line, since the two requests below mark which file was being
    // written.
    config.accessLogSample = 1;
    ServerProcess process(config, folder);
    const HttpClient client("127.0.0.1", process.port());
    ASSERT_EQ(client.call("GET", "/v1/db/before.json").status, 200);
    // The server's open file keeps its identity through a rename, so until the signal its lines go
    // on into the ".1" file.
    std::filesystem::rename(config.logFile, config.logFile + ".1");
    process.signal(SIGHUP);
    std::string log;
    // Waits up to 2 s. The file under the old name is missing until the server has handled the
    // signal, hence the check that it exists.
    for (int i = 0; i < 100 && log.find("opened again") == std::string::npos; ++i) {
        std::this_thread::sleep_for(20ms);
        if (std::filesystem::exists(config.logFile)) log = readText(config.logFile);
    }
    // Sent only after the wait for the reopening, so its line belongs in the new file and must be
    // absent from the rotated one.
    ASSERT_EQ(client.call("GET", "/v1/db/after.json").status, 200);
    log = readText(config.logFile);
    EXPECT_NE(log.find("received SIGHUP: the log file opened again"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /v1/db/after.json 200"), std::string::npos) << log;
    const std::string rotated = readText(config.logFile + ".1");
    EXPECT_NE(rotated.find("GET /v1/db/before.json 200"), std::string::npos) << rotated;
    EXPECT_EQ(rotated.find("after.json"), std::string::npos) << rotated;
    struct stat status {};
    // The file made at reopening must have the same rights as one made at start.
    ASSERT_EQ(::stat(config.logFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    process.signal(SIGTERM);
    EXPECT_EQ(process.waitForExit(), 0);
    std::filesystem::remove_all(folder);
}

TEST(Logs, APostgresOutageIsLoggedWhenItStartsAndWhenItEndsNotPerRequest) {
    // The test stops this cluster, so it cannot be the shared one.
    LocalPostgres postgres;
    ServerHarness harness(postgres, sharedRedis());
    const std::string token = harness.newPlayer("Out")["token"];
    postgres.stop();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(harness.call("GET", "/v1/slots", nullptr, token).status, 503);
    postgres.start();
    // The first request that succeeds ends the outage and brings the closing line; the second must
    // not bring another, which the count of 1 checks.
    ASSERT_EQ(harness.call("GET", "/v1/slots", nullptr, token).status, 200);
    ASSERT_EQ(harness.call("GET", "/v1/slots", nullptr, token).status, 200);
    const std::string log = harness.log();
    EXPECT_EQ(count(log, "PostgreSQL unavailable: "), 1u) << log;
    EXPECT_EQ(count(log, "PostgreSQL available again after "), 1u) << log;
    // The closing line sums up the loop above: all 20 refused requests in one number.
    EXPECT_NE(log.find(": 20 requests answered 503 meanwhile"), std::string::npos) << log;
    // Must match each whole line: UTC time with milliseconds, a level, then text that does not
    // start with a blank. A message broken over two lines would fail here on its second line.
    static const std::regex event(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|warning|error) \S.*)");
    for (const std::string& line : linesOf(log)) EXPECT_TRUE(std::regex_match(line, event)) << line;
}

}  // namespace
}  // namespace servertest
