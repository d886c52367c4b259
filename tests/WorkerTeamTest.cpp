#include "rules/ParallelFor.h"
#include "rules/WorkerTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace rules;

namespace {

using Slices = std::set<std::tuple<int, int, int>>;

template <typename Run>
Slices slicesOf(Run run) {
    std::mutex mutex;
    Slices slices;
    run([&](int begin, int end, int slice) {
        std::lock_guard<std::mutex> lock(mutex);
        slices.emplace(begin, end, slice);
    });
    return slices;
}

}  // namespace

// The beam merges per-slice results in slice order, so a team must cut exactly the slices
// parallelFor cuts, for any count and any number of threads asked for, up to its own size.
TEST(WorkerTeam, CutsTheSlicesParallelForCuts) {
    WorkerTeam team(4);
    for (const int count : {0, 1, 3, 4, 5, 1000})
        for (const int threads : {1, 2, 3, 4}) {
            const Slices bySpawning = slicesOf([&](auto work) { parallelFor(count, threads, work); });
            const Slices byTeam = slicesOf([&](auto work) { team.forSlices(count, threads, work); });
            EXPECT_EQ(byTeam, bySpawning) << count << " items, " << threads << " threads";
        }
}

// Many short jobs in a row on the same threads: every item of every job runs exactly once, and a
// job has ended (all its writes seen) when forSlices returns.
TEST(WorkerTeam, RunsEveryItemOfManyJobsOnce) {
    WorkerTeam team(6);
    std::vector<int> hits(257, 0);
    for (int job = 0; job < 2000; ++job) {
        const int threads = 1 + job % 8;  // also more than the team has
        team.forSlices(static_cast<int>(hits.size()), threads, [&](int begin, int end, int) {
            for (int k = begin; k < end; ++k) ++hits[k];
        });
        ASSERT_EQ(hits[job % hits.size()], job + 1);
    }
    for (const int count : hits) EXPECT_EQ(count, 2000);
}

// A slice that throws (the search ran out of memory) reaches the caller only once every other
// slice has stopped using the work, whichever thread it ran on, with the team or with spawned
// threads, and the team still serves the next job.
TEST(WorkerTeam, AThrowingSliceIsRethrownAfterTheOthersFinish) {
    WorkerTeam team(4);
    for (const bool byTeam : {true, false})
        for (const int throwingSlice : {0, 2}) {
            SCOPED_TRACE(std::string(byTeam ? "team" : "parallelFor") + ", slice " + std::to_string(throwingSlice));
            std::atomic<int> finished{0};
            auto work = [&](int, int, int slice) {
                if (slice == throwingSlice) throw std::bad_alloc();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                finished.fetch_add(1);
            };
            if (byTeam)
                EXPECT_THROW(team.forSlices(4, 4, work), std::bad_alloc);
            else
                EXPECT_THROW(parallelFor(4, 4, work), std::bad_alloc);
            EXPECT_EQ(finished.load(), 3);
        }
    std::atomic<int> ran{0};
    team.forSlices(4, 4, [&](int, int, int) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 4);
}
