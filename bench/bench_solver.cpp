// The solver on two fixed sets, each board given the same time: the seeded classic-form set
// (rules/ClassicSet.h: 20 random 15 x 15 boards of five colours, (n - 2)^2 per group and 1000 for
// a cleared board) and a seeded sample of 40 of the shipped score stages (10 x 10, n(n+1) per
// group, holes and shapes as shipped). Prints each board's value and the set's total; for the
// stages also on how many the solver beats the stored line of play (tools/stagegen/solutions).
//
//   bench_solver [--set classic|stages] [--seconds S | --effort N] [--threads T] [--method auto|beam|nmcs|nrpa]
//                [--level L] [--width W]
//                [--boards N] [--seed N] [--cpus 0,1,2,...] [--write FILE]
//
// --cpus runs one-thread boards side by side, one worker pinned to each listed core (the figures
// are those of one thread per board). --write writes the set in the solver's text form (stages
// as layout lines) for `solve` to read, and exits.
#include "rules/ClassicSet.h"
#include "rules/RolloutPolicy.h"
#include "rules/StageSolver.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace rules;

namespace {

struct Settings {
    std::string set = "classic";
    double seconds = 1;
    std::int64_t effort = 0;  // > 0: positions per board instead of a time, for figures that do not depend on the load
    int threads = 1;
    SolveMethod method = SolveMethod::Auto;
    int level = 0;
    int width = 0;   // > 0: one beam of this width
    int boards = 0;  // 0: the whole set
    std::uint64_t seed = 1;
    std::vector<int> cpus;
    std::string write;
};

Settings parse(int argc, char** argv) {
    Settings settings;
    const std::map<std::string, SolveMethod> methods{{"auto", SolveMethod::Auto},
                                                     {"beam", SolveMethod::Beam},
                                                     {"nmcs", SolveMethod::NestedMonteCarlo},
                                                     {"nrpa", SolveMethod::PolicyAdaptation}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--set")
            settings.set = value;
        else if (key == "--seconds")
            settings.seconds = std::atof(value.c_str());
        else if (key == "--effort")
            settings.effort = std::atoll(value.c_str());
        else if (key == "--threads")
            settings.threads = std::atoi(value.c_str());
        else if (key == "--width")
            settings.width = std::atoi(value.c_str());
        else if (key == "--level")
            settings.level = std::atoi(value.c_str());
        else if (key == "--boards")
            settings.boards = std::atoi(value.c_str());
        else if (key == "--seed")
            settings.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "--write")
            settings.write = value;
        else if (key == "--method" && methods.count(value))
            settings.method = methods.at(value);
        else if (key == "--cpus") {
            std::stringstream list(value);
            for (std::string cpu; std::getline(list, cpu, ',');) settings.cpus.push_back(std::atoi(cpu.c_str()));
        }
    }
    return settings;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Stage {
    int idx = 0;
    std::string digits;
    int storedValue = 0;  // the score of the stored line
};

// Every BeadData of the shipped score stages, in document order (the file is our own, written
// by tools/stagegen, one element per line).
std::vector<Stage> shippedScoreStages() {
    const std::string xml = readFile(std::string(LUMEN_SOURCE_DIR) + "/assets/BeadListData_S.xml");
    std::vector<Stage> stages;
    for (std::size_t at = xml.find("<Stage "); at != std::string::npos; at = xml.find("<Stage ", at + 1)) {
        const std::size_t idx = xml.find("idx=\"", at);
        const std::size_t data = xml.find("BeadData=\"", at);
        if (idx == std::string::npos || data == std::string::npos) break;
        Stage stage;
        stage.idx = std::atoi(xml.c_str() + idx + 5);
        stage.digits = xml.substr(data + 10, BoardRules::kCells);
        stages.push_back(stage);
    }
    std::istringstream lines(readFile(std::string(LUMEN_SOURCE_DIR) + "/tools/stagegen/solutions/BeadListData_S.txt"));
    std::map<int, int> stored;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream head(line);
        int idx = 0, value = 0;
        if (head >> idx >> value) stored[idx] = value;
    }
    for (Stage& stage : stages) stage.storedValue = stored.count(stage.idx) ? stored.at(stage.idx) : 0;
    return stages;
}

// 40 stages drawn without repeats by a fixed seed.
std::vector<Stage> stageSample(int count) {
    std::vector<Stage> all = shippedScoreStages();
    SearchRandom random(20260602);
    std::vector<Stage> sample;
    while (static_cast<int>(sample.size()) < count && !all.empty()) {
        const std::size_t pick = random.below(static_cast<std::uint32_t>(all.size()));
        sample.push_back(all[pick]);
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    std::sort(sample.begin(), sample.end(), [](const Stage& a, const Stage& b) { return a.idx < b.idx; });
    return sample;
}

// One board of either set, as a job for a worker.
struct Job {
    std::string name;
    std::vector<int> cells;  // classic board cells, or empty for a stage
    std::string digits;      // stage layout
    int storedValue = 0;
    int value = 0;
    std::int64_t effort = 0;
    double seconds = 0;
};

template <class Board>
SolveResult solveCells(const Job& job, const SolveOptions& options) {
    Board board;
    if (job.cells.empty())
        board.setDigits(job.digits);
    else
        board.setCells(job.cells.data());
    return solveBoard(board, options);
}

void pinToCpu(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parse(argc, argv);
    const bool classic = settings.set != "stages";
    std::vector<Job> jobs;
    if (classic) {
        for (const ClassicBoard& board : classicBoardSet()) {
            Job job;
            job.name = "classic " + std::to_string(jobs.size() + 1);
            for (int i = 0; i < ClassicBoard::kCells; ++i) job.cells.push_back(board.colourAtIndex(i));
            jobs.push_back(job);
        }
    } else {
        for (const Stage& stage : stageSample(40)) {
            Job job;
            job.name = "stage " + std::to_string(stage.idx);
            job.digits = stage.digits;
            job.storedValue = stage.storedValue;
            jobs.push_back(job);
        }
    }
    if (settings.boards > 0 && settings.boards < static_cast<int>(jobs.size())) jobs.resize(settings.boards);

    if (!settings.write.empty()) {
        std::ofstream out(settings.write);
        for (const Job& job : jobs) {
            if (job.cells.empty()) {
                out << job.digits << "\n\n";
                continue;
            }
            for (int row = 14; row >= 0; --row) {
                for (int col = 0; col < 15; ++col) out << (col ? " " : "") << job.cells[col * 15 + row];
                out << "\n";
            }
            out << "\n";
        }
        return out ? 0 : 1;
    }

    SolveOptions options;
    options.goal = classic ? SolveGoal::Classic : SolveGoal::Score;
    options.method = settings.method;
    options.seconds = settings.effort > 0 ? 0 : settings.seconds;
    options.effort = settings.effort;
    options.threads = settings.threads;
    options.seed = settings.seed;
    if (settings.level > 0) options.level = settings.level;
    options.beamWidth = settings.width;

    std::atomic<int> next{0};
    auto work = [&](int cpu) {
        if (cpu >= 0) pinToCpu(cpu);
        for (int k; (k = next++) < static_cast<int>(jobs.size());) {
            const auto start = std::chrono::steady_clock::now();
            const SolveResult result =
                classic ? solveCells<ClassicBoard>(jobs[k], options) : solveCells<BoardRules>(jobs[k], options);
            jobs[k].value = result.value;
            jobs[k].effort = result.effortUsed;
            jobs[k].seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    };
    if (settings.cpus.empty() || settings.threads != 1) {
        work(-1);
    } else {
        std::vector<std::thread> workers;
        for (const int cpu : settings.cpus) workers.emplace_back(work, cpu);
        for (std::thread& worker : workers) worker.join();
    }

    long long total = 0, stored = 0;
    int beaten = 0, level = 0;
    for (const Job& job : jobs) {
        total += job.value;
        stored += job.storedValue;
        if (!classic) {
            beaten += job.value > job.storedValue;
            level += job.value == job.storedValue;
            std::printf("%-12s %6d  stored %6d  %.1f s  %lld positions\n", job.name.c_str(), job.value, job.storedValue,
                        job.seconds, static_cast<long long>(job.effort));
        } else {
            std::printf("%-12s %6d  %.1f s  %lld positions\n", job.name.c_str(), job.value, job.seconds,
                        static_cast<long long>(job.effort));
        }
    }
    char budget[64];
    if (settings.effort > 0)
        std::snprintf(budget, sizeof budget, "%lld positions", static_cast<long long>(settings.effort));
    else
        std::snprintf(budget, sizeof budget, "%g s", settings.seconds);
    std::printf("set %s, %zu boards, %s per board, %d thread(s) per board: total %lld\n", settings.set.c_str(),
                jobs.size(), budget, solverThreads(settings.threads), total);
    if (!classic)
        std::printf("stored lines total %lld; the solver beats the stored line on %d, equals it on %d\n", stored,
                    beaten, level);
    return 0;
}
