#include "tools/stagegen/DifficultyReport.h"

#include "rules/BoardRules.h"
#include "rules/RolloutPolicy.h"
#include "rules/SimplePlayers.h"
#include "rules/StageSolver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <thread>

using rules::BoardRules;
using rules::SolveGoal;

namespace stagegen {
namespace {

std::uint64_t randomSeedOf(std::uint64_t seed, int idx, int game) {
    rules::SearchRandom mixer(seed ^ (static_cast<std::uint64_t>(idx) << 24) ^ static_cast<std::uint64_t>(game));
    return mixer.next();
}

void count(TallyRow& row, const StageOutcome& outcome) {
    if (row.stages == 0) row.firstIdx = outcome.idx;
    row.firstIdx = std::min(row.firstIdx, outcome.idx);
    row.lastIdx = std::max(row.lastIdx, outcome.idx);
    ++row.stages;
    for (int player = 0; player < kPlayers; ++player)
        for (int stars = 1; stars <= outcome.stars[player]; ++stars) ++row.reached[player][stars - 1];
}

std::string percent(double share) { return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%"; }

std::string rowsMarkdown(const std::vector<TallyRow>& rows, const char* firstColumn) {
    std::string text = std::string("| ") + firstColumn + " | stages |";
    for (const char* name : kPlayerNames) text += std::string(" ") + name + " 1/2/3 ★ |";
    text += "\n|---|---|";
    for (int player = 0; player < kPlayers; ++player) text += "---|";
    text += "\n";
    for (const TallyRow& row : rows) {
        text += "| " + row.label + " | " + std::to_string(row.stages) + " |";
        for (int player = 0; player < kPlayers; ++player) {
            text += " ";
            for (int stars = 1; stars <= 3; ++stars)
                text += percent(row.share(static_cast<Player>(player), stars)) + (stars < 3 ? " / " : "");
            text += " |";
        }
        text += "\n";
    }
    return text;
}

}  // namespace

int starsReached(const StageEntry& stage, int value) {
    return value >= stage.saveValue3 ? 3 : value >= stage.saveValue2 ? 2 : value >= stage.saveValue ? 1 : 0;
}

StageOutcome measureStage(const StageEntry& stage, const MeasureOptions& options) {
    const auto board = BoardRules::fromDigits(stage.beadData);
    if (!board) throw std::invalid_argument("stage " + std::to_string(stage.idx) + " has no valid board");
    const SolveGoal goal = stage.saveKind == 2 ? SolveGoal::Beads : SolveGoal::Score;

    StageOutcome outcome;
    outcome.idx = stage.idx;
    outcome.colours = stage.colourCount;
    int bestRandom = 0;
    for (int game = 0; game < std::max(1, options.randomGames); ++game)
        // An effort of one position ends the player after its first game.
        bestRandom = std::max(
            bestRandom, rules::randomPlay(*board, goal, randomSeedOf(options.seed, stage.idx, game), 1, 0).best.value);
    outcome.value[static_cast<int>(Player::Random)] = bestRandom;
    outcome.value[static_cast<int>(Player::Greedy)] = rules::greedyPlay(*board, goal).value;

    rules::SolveOptions solve;
    solve.goal = goal;
    solve.seed = randomSeedOf(options.seed, stage.idx, -1);
    solve.threads = 1;
    solve.effort = options.solverEffort > 0 ? options.solverEffort : 0;
    solve.seconds = options.solverEffort > 0 ? 0 : options.solverSeconds;
    outcome.value[static_cast<int>(Player::Solver)] = rules::solveBoard(*board, solve).value;

    for (int player = 0; player < kPlayers; ++player)
        outcome.stars[player] = starsReached(stage, outcome.value[player]);
    return outcome;
}

std::vector<StageOutcome> measureStages(const std::vector<StageEntry>& stages, const MeasureOptions& options,
                                        int sample, int threads, const std::function<void(int, int)>& progress) {
    std::vector<const StageEntry*> chosen;
    for (const StageEntry& stage : stages)
        if (stage.idx % std::max(1, sample) == 0) chosen.push_back(&stage);
    std::vector<StageOutcome> outcomes(chosen.size());
    const int total = static_cast<int>(chosen.size());
    std::atomic<int> next{0}, done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < std::max(1, threads); ++t)
        workers.emplace_back([&] {
            // One stage at a time from a shared counter: later stages take longer than early ones.
            for (int k; (k = next.fetch_add(1)) < total;) {
                outcomes[k] = measureStage(*chosen[k], options);
                done.fetch_add(1);
            }
        });
    while (progress && done.load() < total) {
        progress(done.load(), total);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (std::thread& worker : workers) worker.join();
    if (progress) progress(total, total);
    return outcomes;
}

double TallyRow::share(Player player, int stars) const {
    if (stages == 0 || stars < 1 || stars > 3) return 0;
    return static_cast<double>(reached[static_cast<int>(player)][stars - 1]) / stages;
}

DifficultyTable tallyOutcomes(const std::vector<StageOutcome>& outcomes, int blockSize, int stageCount) {
    blockSize = std::max(1, blockSize);
    std::map<int, TallyRow> blocks, colours;
    for (const StageOutcome& outcome : outcomes) {
        const int block = outcome.idx / blockSize;
        TallyRow& blockRow = blocks[block];
        blockRow.label =
            std::to_string(block * blockSize + 1) + "-" +
            std::to_string(stageCount > 0 ? std::min((block + 1) * blockSize, stageCount) : (block + 1) * blockSize);
        count(blockRow, outcome);
        TallyRow& colourRow = colours[outcome.colours];
        colourRow.label = std::to_string(outcome.colours) + " colours";
        count(colourRow, outcome);
    }
    DifficultyTable table;
    for (auto& [block, row] : blocks) table.byBlock.push_back(row);
    for (auto& [colour, row] : colours) table.byColours.push_back(row);
    return table;
}

std::string tableMarkdown(const DifficultyTable& table, std::string_view title) {
    std::string text = "### " + std::string(title) + "\n\n";
    text += rowsMarkdown(table.byBlock, "stages (idx + 1)") + "\n";
    text += rowsMarkdown(table.byColours, "colours") + "\n";
    return text;
}

std::string plotScript(const std::vector<PlotPanel>& panels, std::string_view pngPath) {
    // Columns: middle of the block (stage number), then the nine shares in percent.
    std::string script = "# Written by stagegen --report; draw with: gnuplot THIS_FILE\n";
    for (std::size_t p = 0; p < panels.size(); ++p) {
        script += "$panel" + std::to_string(p) + " << EOD\n";
        for (const TallyRow& row : panels[p].table.byBlock) {
            char line[256];
            int written = std::snprintf(line, sizeof line, "%d", (row.firstIdx + row.lastIdx) / 2 + 1);
            for (int player = 0; player < kPlayers; ++player)
                for (int stars = 1; stars <= 3; ++stars)
                    written += std::snprintf(line + written, sizeof line - static_cast<std::size_t>(written), " %.1f",
                                             100 * row.share(static_cast<Player>(player), stars));
            script += std::string(line) + "\n";
        }
        script += "EOD\n";
    }
    script += "set terminal pngcairo size 1100," + std::to_string(420 * std::max<std::size_t>(1, panels.size())) +
              " font 'DejaVu Sans,10'\n";
    script += "set output '" + std::string(pngPath) + "'\n";
    script += "set multiplot layout " + std::to_string(panels.size()) + ",1\n";
    script += "set yrange [0:100]\nset ylabel 'stages reaching the stars (%)'\nset xlabel 'stage number'\n";
    script += "set grid\nset key outside right top noenhanced\nset xrange [0:*]\n";
    const char* colours[kPlayers] = {"#d95f02", "#1b9e77", "#7570b3"};
    const char* dashes[3] = {"1", "2", "3"};
    for (std::size_t p = 0; p < panels.size(); ++p) {
        script += "set title '" + panels[p].title + "' noenhanced\nplot ";
        for (int player = 0; player < kPlayers; ++player)
            for (int stars = 1; stars <= 3; ++stars) {
                const int column = 2 + player * 3 + (stars - 1);
                script += "$panel" + std::to_string(p) + " using 1:" + std::to_string(column) +
                          " with linespoints lw 2 pt 7 ps 0.6 dt " + dashes[stars - 1] + " lc rgb '" + colours[player] +
                          "' title '" + kPlayerNames[player] + ", " + std::to_string(stars) + " star" +
                          (stars > 1 ? "s" : "") + "'";
                script += (player == kPlayers - 1 && stars == 3) ? "\n" : ", \\\n     ";
            }
    }
    script += "unset multiplot\n";
    return script;
}

}  // namespace stagegen
