// Verified posts per second of one lumen-server pinned to one core: true stage results with their
// lines of play (each a stage's first result for its account, so each is replayed, stored and
// raises the star board), sent by a few client threads over keep-alive connections. Prints the
// rate and the latency percentiles. Usage: bench_verified_posts [SECONDS] [CLIENTS] [stages|endless]
// (10, 8, stages). With endless, each job starts an endless run (its token and seed), plays it to
// its end from the seed on the client's thread and posts it; the posts are timed, and the rate
// counts whole runs (a start and a post each).
// PostgreSQL and Redis are started by the server's test fixture, on other cores.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "rules/EndlessRun.h"
#include "rules/PlayLine.h"
#include "server/domain/StageBook.h"

namespace {

using Clock = std::chrono::steady_clock;

// A random line of play of a stage to its end, and the result it reaches.
nlohmann::json trueClaim(const BeadListData1& stage, int index, std::mt19937& random) {
    std::string line;
    for (;;) {
        std::vector<std::string> moves;
        for (int cell = 0; cell < 100; ++cell) {
            const std::string next =
                line + rules::encodeLine(std::vector<std::uint8_t>{static_cast<std::uint8_t>(cell)});
            if (rules::replayLine(stage.beaddata, *rules::decodeLine(next)).ok()) moves.push_back(next);
        }
        if (moves.empty()) break;
        line = moves[random() % moves.size()];
    }
    const auto replay = rules::replayLine(stage.beaddata, *rules::decodeLine(line));
    return {{"set", "S"},
            {"stage", index},
            {"line", line},
            {"score", replay.score},
            {"beads_cleared", replay.beadsCleared}};
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    const bool endless = argc > 3 && std::string(argv[3]) == "endless";
    const int stages = 400, accounts = 160;
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2) {
        std::fprintf(stderr, "bench_verified_posts: needs 2 cores or more (one for the server)\n");
        return 1;
    }

    const server::StageBook book(LUMEN_SOURCE_DIR "/assets");
    std::mt19937 random(5);
    std::vector<nlohmann::json> claims;
    for (int i = 0; i < stages; ++i) claims.push_back(trueClaim(*book.stage('S', i), i, random));

    const std::filesystem::path folder = servertest::makeTempFolder("lumen-verified-bench");
    server::ServerConfig config =
        servertest::testConfig(servertest::sharedPostgres(), servertest::sharedRedis(), folder);
    config.threads = 1;
    config.maxThreads = 2;
    for (server::BoardDefinition& board : config.boards)
        if (board.id == "lumen.leaderboard.stars_s")
            board.stars = "S";
        else if (board.id == "lumen.leaderboard.endless_best")
            board.runs = true;
    servertest::ServerProcess process(config, folder);
    // The server's every thread on the last core; the clients, PostgreSQL and Redis keep the others.
    const std::string pin =
        "taskset -a -cp " + std::to_string(cores - 1) + " " + std::to_string(process.pid()) + " > /dev/null";
    if (std::system(pin.c_str()) != 0)
        std::fprintf(stderr, "bench_verified_posts: taskset failed; the server is not pinned\n");

    const servertest::HttpClient http("127.0.0.1", process.port());
    std::vector<std::string> tokens;
    for (int a = 0; a < accounts; ++a) {
        char device[40];
        std::snprintf(device, sizeof device, "bench-device-%024d", a);
        const servertest::Answer answer = http.call(
            "POST", "/v1/auth/device", nlohmann::json{{"device_id", device}, {"device_secret", std::string(40, 'b')}});
        if (answer.status != 200) {
            std::fprintf(stderr, "bench_verified_posts: sign-in refused: %s\n", answer.text.c_str());
            return 1;
        }
        tokens.push_back(answer.body["token"]);
    }

    std::atomic<int> next{0};
    std::mutex mutex;
    std::vector<double> latencies;
    std::map<int, int> statuses;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            const servertest::HttpClient mine("127.0.0.1", process.port());
            std::vector<double> own;
            std::map<int, int> counts;
            for (int job; Clock::now() < end && (job = next++) < stages * accounts;) {
                const std::string& session = tokens[static_cast<std::size_t>(job / stages)];
                std::string path = "/v1/stage-results";
                nlohmann::json body = claims[static_cast<std::size_t>(job % stages)];
                if (endless) {
                    const servertest::Answer run = mine.call("POST", "/v1/endless-runs", std::string(), session);
                    if (run.status != 200) {
                        ++counts[run.status];
                        continue;
                    }
                    const std::uint64_t seed = run.body["seed"].get<std::uint64_t>();
                    const auto moves = rules::randomEndlessRun(seed, static_cast<std::uint64_t>(job), 4000);
                    path = "/v1/endless-runs/" + run.body["token"].get<std::string>();
                    body = {{"moves", rules::encodeEndlessMoves(moves)},
                            {"score", rules::replayEndlessRun(seed, moves).score}};
                }
                const Clock::time_point sent = Clock::now();
                const servertest::Answer answer = mine.call("POST", path, body, session);
                own.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                ++counts[answer.status];
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), own.begin(), own.end());
            for (const auto& [status, count] : counts) statuses[status] += count;
        });
    for (std::thread& thread : threads) thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        return latencies.empty()
                   ? 0.0
                   : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
    };
    std::printf("verified %s posts on one core: %zu in %.1f s = %.0f posts/s with %d clients\n",
                endless ? "endless run" : "stage", latencies.size(), elapsed,
                static_cast<double>(statuses[200]) / elapsed, clients);
    std::printf("latency ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", percentile(0.5), percentile(0.9),
                percentile(0.99), latencies.empty() ? 0.0 : latencies.back());
    for (const auto& [status, count] : statuses) std::printf("status %d: %d\n", status, count);
    process.signal(SIGTERM);
    process.waitForExit();
    std::filesystem::remove_all(folder);
    return statuses.size() == 1 && statuses.count(200) ? 0 : 1;
}
