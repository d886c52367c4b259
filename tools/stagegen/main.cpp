// Generates the two stage sets: "BeadListData_S.xml" (stages judged by score) and
// "BeadListData_B.xml" (stages judged by beads cleared), with the solver's line for every stage
// in a solutions file beside them. The output depends only on the seed and the budgets, never
// on the number of threads.
//
//   stagegen [--seed N] [--threads T] [--assets DIR] [--solutions DIR]
//   stagegen --report [--sample K] [--threads T] [--docs DIR] [--report-name NAME]
//            measures the shipped sets against random, greedy and short solver play instead:
//            the tables go to standard output and DIR/NAME.md, the plot to DIR/NAME.png.
//   stagegen --retarget [--seed N] [--threads T] [--random-games G] [--resolve-effort-s E] [--resolve-effort-b E]
//            solves every stage again at a fixed effort, keeps a line that beats the stored one,
//            and places the stars of the stage files on the target curve (StageTargets.h) from
//            measured play; boards and the choice of clear messages stay.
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
#include "rules/StageLayouts.h"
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

using namespace rules;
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

std::string solutionsTitle(const SetPlan& plan, std::uint64_t seed) {
    return std::string(plan.fileName) + ", seed " + std::to_string(seed) + ", best line of " +
           (plan.set == StageSet::Score ? "score" : "beads cleared") + " per stage";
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
    MessageFacts facts{
        job.plan->set, targets, job.layout, job.colours, solved.boardCleared, hasGapUnderBead(job.layout.digits)};
    entry.clearFlag = clearMessage(facts, random);
    return entry;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Re-targeting: the stars of the shipped sets placed on the target curve from measured play,
// the boards and the stored lines unchanged.
struct RetargetPlan {
    int randomGames = 1024;  // single random games measured per stage
    // Every stage is solved again on one thread with this effort (positions, so that the run is
    // the same on every machine) and a better line replaces the stored one. About one second a
    // stage on one core: the whole of both sets in under an hour on two cores. 0: keep the lines.
    std::int64_t resolveEffortScore = 2'000'000;
    std::int64_t resolveEffortBeads = 16'000'000;
    TargetCurve curve;
};

struct RetargetCount {
    int stages = 0, changed = 0, offCurve = 0, resolved = 0, improved = 0;
    std::int64_t before = 0, after = 0;  // sums of the stored lines' values
    double seconds = 0;
};

// Runs work(k) for k in [0, count) on `threads` workers, one index at a time.
template <typename Work>
void forEachIndex(int count, int threads, const std::string& label, Work work) {
    std::atomic<int> next{0}, done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < std::max(1, threads); ++t)
        workers.emplace_back([&] {
            for (int k; (k = next.fetch_add(1)) < count;) {
                work(k);
                done.fetch_add(1);
            }
        });
    ProgressBar progress(label, count);
    while (done.load() < count) {
        progress.show(done.load());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (std::thread& worker : workers) worker.join();
    progress.finish();
}

// The clear message a stage gets with these targets: the same draws as in solveStage.
std::string clearMessageFor(const Job& job, const Targets& targets, bool solverClears) {
    SearchRandom random(job.seed ^ 0xA0761D6478BD642Full);
    (void)difficultyOf(job, random);
    const MessageFacts facts{job.plan->set, targets,      job.layout,
                             job.colours,   solverClears, hasGapUnderBead(job.layout.digits)};
    return clearMessage(facts, random);
}

int runRetarget(const std::vector<SetPlan>& plans, std::uint64_t seed, const std::string& assets,
                const std::string& solutions, int threads, const RetargetPlan& plan) {
    try {
        std::fprintf(stderr, "Drawing the boards again (seed %llu)...\n", static_cast<unsigned long long>(seed));
        const std::vector<Job> jobs = drawBoards(plans, seed);
        std::size_t first = 0;
        std::vector<std::pair<std::string, std::string>> outputs;  // path, text: written only when all sets pass
        std::vector<RetargetCount> counts;
        for (const SetPlan& set : plans) {
            std::vector<StageEntry> stages = parseStageFile(engine::readWholeFile(assets + "/" + set.fileName));
            const auto lines = parseSolutions(engine::readWholeFile(solutions + "/" + set.solutionsName));
            if (static_cast<int>(stages.size()) != set.count || static_cast<int>(lines.size()) != set.count)
                throw std::runtime_error(std::string(set.fileName) + ": not " + std::to_string(set.count) +
                                         " stages and lines; give the set's --stages-s/--stages-b");
            const bool byScore = set.set == StageSet::Score;
            const SolveGoal goal = byScore ? SolveGoal::Score : SolveGoal::Beads;
            TargetCurve curve = plan.curve;
            curve.greedyFreeUntil =
                (500.0 - 1) / std::max(1, set.count - 1);  // greedy may earn three stars in the first block
            curve.anchorOnBlocks(set.count, 500);
            const std::int64_t resolveEffort = byScore ? plan.resolveEffortScore : plan.resolveEffortBeads;
            const auto setStart = std::chrono::steady_clock::now();
            std::vector<std::string> problems(stages.size());
            std::vector<bool> offCurve(stages.size(), false), resolved(stages.size(), false);
            std::vector<StageEntry> kept(stages.size());  // the stored lines, some of them improved
            forEachIndex(set.count, threads, std::string("Re-targeting ") + set.fileName, [&](int k) {
                StageEntry& stage = stages[static_cast<std::size_t>(k)];
                if (stage.idx < 0 || stage.idx >= set.count || lines.count(stage.idx) == 0) {
                    problems[k] = "idx " + std::to_string(stage.idx) + " is outside the set or has no stored line";
                    return;
                }
                const Job& job = jobs[first + static_cast<std::size_t>(stage.idx)];
                if (stage.idx != job.idx || stage.beadData != job.layout.digits) {
                    problems[k] = "the board of idx " + std::to_string(stage.idx) + " is not the one the seed draws";
                    return;
                }
                const BoardRules board = *BoardRules::fromDigits(stage.beadData);
                const LineReplay replay = replayLine(board, lines.at(stage.idx).moves);
                const Targets old{stage.saveValue, stage.saveValue2, stage.saveValue3};
                if (!replay.legal || clearMessageFor(job, old, replay.boardCleared) != stage.clearFlag) {
                    problems[k] = "the stored line or clear message of idx " + std::to_string(stage.idx) +
                                  " is not the one the generator made";
                    return;
                }
                const StoredLine& stored = lines.at(stage.idx);
                StageEntry& line = kept[static_cast<std::size_t>(k)];
                line.idx = stage.idx;
                line.bestValue = stored.value;
                line.solution = stored.moves;
                line.description = stored.description;
                bool cleared = replay.boardCleared;

                StageMeasure measure;
                measure.best = replay.valueFor(goal);
                measure.greedy = greedyPlay(board, goal).value;
                for (int game = 0; game < plan.randomGames; ++game)
                    measure.randomGames.push_back(
                        randomPlay(board, goal, stageSeed(seed ^ 0x7A26E7ull, set.set, stage.idx, game), 1, 0)
                            .best.value);
                // A line that clears the board clears every bead: only a score can still rise.
                if (resolveEffort > 0 && (byScore || !cleared)) {
                    resolved[k] = true;
                    SolveOptions options;
                    options.goal = goal;
                    options.seed = stageSeed(seed ^ 0x5E501Dull, set.set, stage.idx, 0);
                    options.threads = 1;
                    options.effort = resolveEffort;
                    const SolveResult better = solveBoard(board, options);
                    if (better.value > measure.best) {
                        measure.best = better.value;
                        line.bestValue = better.value;
                        line.solution = better.moves;
                        cleared = better.boardCleared;
                    }
                }
                const CurveTargets placed =
                    curveTargetsFor(measure, curve, progressOf(stage.idx, set.count), byScore ? 5 : 1, byScore ? 6 : 2);
                // The generator's own check: the line as it will be stored reaches three stars.
                const LineReplay check = replayLine(board, line.solution);
                if (!check.legal || check.valueFor(goal) != line.bestValue || placed.targets.three > line.bestValue)
                    problems[k] = "the line of idx " + std::to_string(stage.idx) + " does not reach its three stars";
                offCurve[k] = !placed.reachedCurve;
                stage.saveValue = placed.targets.one;
                stage.saveValue2 = placed.targets.two;
                stage.saveValue3 = placed.targets.three;
                stage.clearFlag = clearMessageFor(job, placed.targets, cleared);
            });
            for (const std::string& problem : problems)
                if (!problem.empty()) throw std::runtime_error(std::string(set.fileName) + ": " + problem);
            const std::vector<StageEntry> before = parseStageFile(engine::readWholeFile(assets + "/" + set.fileName));
            RetargetCount count;
            count.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - setStart).count();
            for (std::size_t k = 0; k < stages.size(); ++k) {
                ++count.stages;
                count.changed += stages[k].saveValue != before[k].saveValue ||
                                 stages[k].saveValue2 != before[k].saveValue2 ||
                                 stages[k].saveValue3 != before[k].saveValue3;
                count.offCurve += offCurve[k];
                count.resolved += resolved[k];
                count.improved += kept[k].bestValue != lines.at(kept[k].idx).value;
                count.before += lines.at(kept[k].idx).value;
                count.after += kept[k].bestValue;
            }
            counts.push_back(count);
            outputs.emplace_back(assets + "/" + set.fileName, stageFileText(stages));
            outputs.emplace_back(solutions + "/" + set.solutionsName, solutionsText(kept, solutionsTitle(set, seed)));
            first += static_cast<std::size_t>(set.count);
        }
        for (const auto& [path, text] : outputs) engine::writeFileAtomically(path, text);
        for (std::size_t s = 0; s < counts.size(); ++s)
            std::printf(
                "%s: %d of %d stages solved again, %d of them to a better line (stored lines %+.2f%% in "
                "all), in %.0f s on %d threads; targets changed on %d stages; on %d the stored line is "
                "still too low to keep random or greedy play under three stars\n",
                plans[s].fileName, counts[s].resolved, counts[s].stages, counts[s].improved,
                counts[s].before > 0 ? 100.0 * static_cast<double>(counts[s].after - counts[s].before) /
                                           static_cast<double>(counts[s].before)
                                     : 0.0,
                counts[s].seconds, threads, counts[s].changed, counts[s].offCurve);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stagegen: %s\n", error.what());
        return 1;
    }
    return 0;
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
            const std::vector<StageEntry> stages = parseStageFile(engine::readWholeFile(assets + "/" + set.fileName));
            std::unique_ptr<ProgressBar> bar;
            const std::vector<StageOutcome> outcomes =
                measureStages(stages, plan.measure, plan.sample, threads, [&](int done, int total) {
                    if (!bar) bar = std::make_unique<ProgressBar>(std::string("Measuring ") + set.fileName, total);
                    bar->show(done);
                });
            if (bar) bar->finish();
            const std::string title =
                std::string(set.fileName) + " (" + (set.set == StageSet::Score ? "score" : "beads cleared") + ", " +
                std::to_string(outcomes.size()) + " of " + std::to_string(stages.size()) + " stages)";
            const int count = static_cast<int>(stages.size());
            tables += tableMarkdown(tallyOutcomes(outcomes, 500, count), title);
            // The plot shows the curve in finer steps than the table.
            panels.push_back(PlotPanel{title, tallyOutcomes(outcomes, plan.plotStep, count)});
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    app.add_option("--plot-step", reportPlan.plotStep, "Report: stages per point of the plot")
        ->check(CLI::PositiveNumber);
    app.add_option("--solver-seconds", reportPlan.measure.solverSeconds, "Report: time of the short solver run");
    app.add_option(
        "--solver-effort", reportPlan.measure.solverEffort,
        "Report: effort of the short solver run instead of a time, for results that do not depend on the machine");
    bool retarget = false;
    RetargetPlan retargetPlan;
    app.add_flag("--retarget", retarget,
                 "Place the stars of the stage files in --assets on the target curve from measured play, "
                 "keeping the boards and the stored lines (the --seed they were made with)");
    app.add_option("--resolve-effort-s", retargetPlan.resolveEffortScore,
                   "Re-target: solver effort (positions, one thread) for every S stage's new line, 0: keep the lines");
    app.add_option("--resolve-effort-b", retargetPlan.resolveEffortBeads,
                   "Re-target: solver effort (positions, one thread) for every B stage's new line, 0: keep the lines");
    app.add_option("--random-games", retargetPlan.randomGames, "Re-target: single random games measured per stage")
        ->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);
    const std::vector<SetPlan> plans{scorePlan, beadsPlan};
    if (retarget)
        return runRetarget(plans, seed, assets, solutions, threads > 0 ? threads : std::min(8, solverThreads(0)),
                           retargetPlan);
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
            engine::writeFileAtomically(solutions + "/" + plan.solutionsName,
                                        solutionsText(set, solutionsTitle(plan, seed)));
            std::fprintf(stderr, "Wrote %s/%s (%d stages) and its solutions\n", assets.c_str(), plan.fileName,
                         plan.count);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stagegen: %s\n", error.what());
        return 1;
    }
    return 0;
}
