// Time of one hint: the player advisor's search from a stage's start (the fullest board, the
// costliest search) under its fixed effort budget, on one thread, for the score stages and the
// bead stages. The budget is counted in positions, so the hint is the same on every machine;
// this measures what that budget costs here (the README gives the figures).
#include "engine/AtomicFile.h"
#include "rules/PlayAdvisor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// Every `step`-th start layout of a shipped stage file.
std::vector<std::vector<int>> stageStarts(const char* file, int step) {
    const std::string text = engine::readWholeFile(std::string(LUMEN_SOURCE_DIR) + "/assets/" + file);
    std::vector<std::vector<int>> starts;
    const std::string key = "BeadData=\"";
    int index = 0;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1), ++index) {
        if (index % step != 0) continue;
        const std::string digits = text.substr(at + key.size(), 100);
        std::vector<int> cells;
        for (char c : digits) cells.push_back(c - '0');
        starts.push_back(std::move(cells));
    }
    return starts;
}

void adviceFromStarts(benchmark::State& state, const char* file, int step, rules::SolveGoal goal) {
    const auto starts = stageStarts(file, step);
    std::size_t next = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        rules::PlayAdvisor advisor(goal);
        benchmark::DoNotOptimize(advisor.lineFrom(starts[next]).size());
        slowest = std::max(slowest,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        next = (next + 1) % starts.size();
    }
    state.counters["boards"] = static_cast<double>(starts.size());
    state.counters["slowest_ms"] = slowest;  // the hint that took longest
}

void BM_AdviceScoreStages(benchmark::State& state) {
    adviceFromStarts(state, "BeadListData_S.xml", 100, rules::SolveGoal::Score);
}
void BM_AdviceBeadStages(benchmark::State& state) {
    adviceFromStarts(state, "BeadListData_B.xml", 50, rules::SolveGoal::Beads);
}

BENCHMARK(BM_AdviceScoreStages)->Unit(benchmark::kMillisecond)->Iterations(48);
BENCHMARK(BM_AdviceBeadStages)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
