// Generates the two stage sets: "BeadListData_S.xml" (stages judged by score) and
// "BeadListData_B.xml" (stages judged by beads cleared), with the solver's line for every stage
// in a solutions file beside them. The output depends only on the seed and the budgets, never
// on the number of threads.
//
//   stagegen [--seed N] [--threads T] [--assets DIR] [--solutions DIR]
//   stagegen --report [--sample K] [--threads T] [--docs DIR] [--report-name NAME]
//            measures the shipped sets against random, greedy and short solver play instead:
//            the tables go to standard output and DIR/NAME.md, the plot to DIR/NAME.png.
#include "engine/AtomicFile.h"
#include "rules/BoardRules.h"
#include "rules/RolloutPolicy.h"
#include "rules/SimplePlayers.h"
#include "rules/StageSolver.h"
#include "tools/stagegen/ClearMessages.h"
#include "tools/stagegen/DifficultyReport.h"
#include "tools/stagegen/ProgressBar.h"
#include "tools/stagegen/StageFileReader.h"
#include "tools/stagegen/StageFileWriter.h"
#include "tools/stagegen/StageLayouts.h"
#include "tools/stagegen/StageTargets.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <unordered_set>

using namespace lumen::game;
using namespace stagegen;

namespace {

struct SetPlan {
    StageSet set;
    const char* fileName;
    const char* solutionsName;
    int count;
    std::int64_t effort;
};

// One stage to solve: its board, drawn before any solving so that the sets do not depend on
// the order in which workers finish.
struct Job {
    const SetPlan* plan;
    int idx;
    int colours;
    Layout layout;
    std::uint64_t seed;
};

std::uint64_t stageSeed(std::uint64_t seed, StageSet set, int idx, int attempt) {
    SearchRandom mixer(seed ^ (static_cast<std::uint64_t>(set == StageSet::Score ? 1 : 2) << 56) ^
                       (static_cast<std::uint64_t>(idx) << 20) ^ static_cast<std::uint64_t>(attempt));
    return mixer.next();
}

double progressOf(int idx, int count) { return count > 1 ? static_cast<double>(idx) / (count - 1) : 0.0; }

// Three colours on the first stages of a set, rising by one every sixth of the set to eight.
int coloursFor(int idx, int count) { return 3 + std::min(5, idx * 6 / std::max(1, count)); }

bool hasGapUnderBead(const std::string& digits) {
    for (int col = 0; col < BoardRules::kCols; ++col) {
        bool emptyBelow = false;
        for (int row = 0; row < BoardRules::kRows; ++row) {
            const bool empty = digits[BoardRules::cellIndex(col, row)] == '9';
            if (!empty && emptyBelow) return true;
            emptyBelow = emptyBelow || empty;
        }
    }
    return false;
}

std::vector<Job> drawBoards(const std::vector<SetPlan>& plans, std::uint64_t seed) {
    std::vector<Job> jobs;
    std::unordered_set<std::string> seen;
    for (const SetPlan& plan : plans) {
        for (int idx = 0; idx < plan.count; ++idx) {
            const int colours = coloursFor(idx, plan.count);
            for (int attempt = 0;; ++attempt) {
                const std::uint64_t boardSeed = stageSeed(seed, plan.set, idx, attempt);
                SearchRandom random(boardSeed);
                Layout layout = drawLayout(progressOf(idx, plan.count), colours, random);
                const auto board = BoardRules::fromDigits(layout.digits);
                // Every stage must offer a move, and no two stages of the game share a board.
                if (!board || !board->hasMove() || !seen.insert(layout.digits).second) continue;
                jobs.push_back(Job{&plan, idx, colours, std::move(layout), boardSeed});
                break;
            }
        }
    }
    return jobs;
}

// How hard a stage's thresholds are: rising over the set, with a smaller rise within each
// block of one colour count and a little variation from stage to stage.
double difficultyOf(const Job& job, SearchRandom& random) {
    const int count = job.plan->count;
    const double progress = progressOf(job.idx, count);
    const double blockSize = count / 6.0;
    const double withinBlock = std::fmod(job.idx, blockSize) / blockSize;
    return std::clamp(0.75 * progress + 0.25 * withinBlock + 0.12 * (random.unit() - 0.5), 0.0, 1.0);
}

StageEntry solveStage(const Job& job) {
    const bool byScore = job.plan->set == StageSet::Score;
    const SolveGoal goal = byScore ? SolveGoal::Score : SolveGoal::Beads;
    const BoardRules board = *BoardRules::fromDigits(job.layout.digits);

    SolveOptions options;
    options.goal = goal;
    options.method = SolveMethod::Auto;
    options.seed = job.seed;
    options.threads = 1;
    options.effort = job.plan->effort;
    const SolveResult solved = solveBoard(board, options);
    const RandomPlayResult casual = randomPlay(board, goal, job.seed ^ 0x5DEECE66Dull, 3000, 0);

    SearchRandom random(job.seed ^ 0xA0761D6478BD642Full);
    const Targets targets = targetsFor(PlayFigures{casual.meanValue, solved.value}, difficultyOf(job, random),
                                       byScore ? 5 : 1, byScore ? 6 : 2);

    StageEntry entry;
    entry.idx = job.idx;
    entry.colourCount = job.colours;
    entry.saveKind = byScore ? 1 : 2;
    entry.saveValue = targets.one;
    entry.saveValue2 = targets.two;
    entry.saveValue3 = targets.three;
    entry.beadData = job.layout.digits;
    entry.bestValue = solved.value;
    entry.solution = solved.moves;
    entry.description = std::string(shapeName(job.layout.shape)) + "/" + fillName(job.layout.fill);
    MessageFacts facts{job.plan->set, targets, job.layout, job.colours, solved.boardCleared,
                       hasGapUnderBead(job.layout.digits)};
    entry.clearFlag = clearMessage(facts, random);
    return entry;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

struct ReportPlan {
    int sample = 1;
    std::string docs = std::string(LUMEN_SOURCE_DIR) + "/docs";
    std::string name = "difficulty-measured";
    int plotStep = 100;
    MeasureOptions measure;
};

int runReport(const std::vector<SetPlan>& plans, const std::string& assets, int threads, const ReportPlan& plan) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<PlotPanel> panels;
    std::string tables = "<!-- written by stagegen --report";
    tables += plan.sample > 1 ? " --sample " + std::to_string(plan.sample) : std::string();
    tables += plan.measure.solverEffort > 0 ? " --solver-effort " + std::to_string(plan.measure.solverEffort)
                                            : " (solver " + secondsText(plan.measure.solverSeconds) + " s)";
    tables += " -->\n\n";
    try {
        for (const SetPlan& set : plans) {
            const std::vector<StageEntry> stages =
                parseStageFile(engine::readWholeFile(assets + "/" + set.fileName));
            std::unique_ptr<ProgressBar> bar;
            const std::vector<StageOutcome> outcomes =
                measureStages(stages, plan.measure, plan.sample, threads, [&](int done, int total) {
                    if (!bar) bar = std::make_unique<ProgressBar>(std::string("Measuring ") + set.fileName, total);
                    bar->show(done);
                });
            if (bar) bar->finish();
            const std::string title = std::string(set.fileName) + " (" +
                                      (set.set == StageSet::Score ? "score" : "beads cleared") + ", " +
                                      std::to_string(outcomes.size()) + " of " + std::to_string(stages.size()) +
                                      " stages)";
            const int count = static_cast<int>(stages.size());
            tables += tableMarkdown(tallyOutcomes(outcomes, 500, count), title);
            // The plot shows the curve in finer steps than the table.
            panels.push_back(PlotPanel{title, tallyOutcomes(outcomes, plan.plotStep, count)});
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char timing[160];
        std::snprintf(timing, sizeof timing, "Measured in %.0f s on %d threads.\n", seconds, threads);
        tables += timing;
        std::fputs(tables.c_str(), stdout);
        std::filesystem::create_directories(plan.docs);
        const std::string base = plan.docs + "/" + plan.name;
        engine::writeFileAtomically(base + ".md", tables);
        // The script names the plot beside itself, so that it can be drawn again in place.
        engine::writeFileAtomically(base + ".gp", plotScript(panels, plan.name + ".png"));
        const std::string command = "cd '" + plan.docs + "' && gnuplot '" + plan.name + ".gp'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "stagegen: gnuplot failed; the plot script is %s.gp\n", base.c_str());
            return 1;
        }
        std::fprintf(stderr, "Wrote %s.md and %s.png\n", base.c_str(), base.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stagegen: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Generates the S and B stage-definition files and the solutions beside them"};
    std::uint64_t seed = 20260601;
    int threads = 0;
    std::string assets = std::string(LUMEN_SOURCE_DIR) + "/assets";
    std::string solutions = std::string(LUMEN_SOURCE_DIR) + "/tools/stagegen/solutions";
    SetPlan scorePlan{StageSet::Score, "BeadListData_S.xml", "BeadListData_S.txt", 4800, 300'000};
    SetPlan beadsPlan{StageSet::Beads, "BeadListData_B.xml", "BeadListData_B.txt", 2000, 400'000};
    app.add_option("--seed", seed, "Seed of the whole generation");
    app.add_option("--threads", threads, "Worker threads, 0 for one per core");
    app.add_option("--assets", assets, "Folder for the two stage-definition files");
    app.add_option("--solutions", solutions, "Folder for the solutions files");
    app.add_option("--stages-s", scorePlan.count, "Number of S stages (the game ships 4800)");
    app.add_option("--stages-b", beadsPlan.count, "Number of B stages (the game ships 2000)");
    app.add_option("--effort-s", scorePlan.effort, "Solver effort per S stage (positions)");
    app.add_option("--effort-b", beadsPlan.effort, "Solver effort per B stage (positions)");
    bool report = false;
    ReportPlan reportPlan;
    app.add_flag("--report", report, "Measure the stage files in --assets instead of generating them");
    app.add_option("--sample", reportPlan.sample, "Report: measure every K-th stage")->check(CLI::PositiveNumber);
    app.add_option("--docs", reportPlan.docs, "Report: folder for the tables and the plot");
    app.add_option("--report-name", reportPlan.name, "Report: file name of the tables and the plot, no extension");
    app.add_option("--plot-step", reportPlan.plotStep, "Report: stages per point of the plot")->check(CLI::PositiveNumber);
    app.add_option("--solver-seconds", reportPlan.measure.solverSeconds, "Report: time of the short solver run");
    app.add_option("--solver-effort", reportPlan.measure.solverEffort,
                   "Report: effort of the short solver run instead of a time, for results that do not depend on the machine");
    CLI11_PARSE(app, argc, argv);
    const std::vector<SetPlan> plans{scorePlan, beadsPlan};
    reportPlan.measure.seed = seed;
    if (report) return runReport(plans, assets, threads > 0 ? threads : std::min(8, solverThreads(0)), reportPlan);
    threads = solverThreads(threads);

    std::fprintf(stderr, "Drawing %d + %d boards (seed %llu)...\n", scorePlan.count, beadsPlan.count,
                 static_cast<unsigned long long>(seed));
    const std::vector<Job> jobs = drawBoards(plans, seed);

    std::vector<StageEntry> entries(jobs.size());
    std::atomic<int> next{0}, done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int k; (k = next.fetch_add(1)) < static_cast<int>(jobs.size());) {
                entries[k] = solveStage(jobs[k]);
                done.fetch_add(1);
            }
        });
    ProgressBar progress("Solving stages on " + std::to_string(threads) + " threads", static_cast<int>(jobs.size()));
    while (done.load() < static_cast<int>(jobs.size())) {
        progress.show(done.load());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (std::thread& worker : workers) worker.join();
    progress.finish();

    try {
        std::filesystem::create_directories(assets);
        std::filesystem::create_directories(solutions);
        std::size_t first = 0;
        for (const SetPlan& plan : plans) {
            const std::vector<StageEntry> set(entries.begin() + static_cast<std::ptrdiff_t>(first),
                                              entries.begin() + static_cast<std::ptrdiff_t>(first + plan.count));
            first += static_cast<std::size_t>(plan.count);
            engine::writeFileAtomically(assets + "/" + plan.fileName, stageFileText(set));
            engine::writeFileAtomically(
                solutions + "/" + plan.solutionsName,
                solutionsText(set, std::string(plan.fileName) + ", seed " + std::to_string(seed) + ", best line of " +
                                       (plan.set == StageSet::Score ? "score" : "beads cleared") + " per stage"));
            std::fprintf(stderr, "Wrote %s/%s (%d stages) and its solutions\n", assets.c_str(), plan.fileName,
                         plan.count);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stagegen: %s\n", error.what());
        return 1;
    }
    return 0;
}
