#pragma once
// How hard the stages of a set are for three reference players: random play (the best of a few
// games of uniformly drawn moves), greedy play (largest group first) and a short solver run.
// Each stage counts the stars each player reaches; the tally gives, per block of stages and per
// colour count, the share of stages on which a player reaches one, two and three stars.
#include "tools/stagegen/StageFileWriter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stagegen {

enum class Player { Random, Greedy, Solver };
inline constexpr int kPlayers = 3;
inline constexpr std::array<const char*, kPlayers> kPlayerNames{"random (best of 8)", "greedy", "solver (short)"};

struct MeasureOptions {
    int randomGames = 8;
    double solverSeconds = 0.1;     // the short solver run, on one thread
    std::int64_t solverEffort = 0;  // > 0: an effort budget instead, so that results do not depend on the machine
    std::uint64_t seed = 1;         // the random games of stage idx use a seed drawn from this and idx
};

struct StageOutcome {
    int idx = 0;
    int colours = 0;
    std::array<int, kPlayers> value{};  // score or beads cleared, as the set judges
    std::array<int, kPlayers> stars{};  // 0 .. 3
};

// Stars earned by a value on a stage: one at SaveValue, two at SaveValue2, three at SaveValue3.
int starsReached(const StageEntry& stage, int value);

// Plays the three players on one stage (goal from its SaveKind).
StageOutcome measureStage(const StageEntry& stage, const MeasureOptions& options);

// Every `sample`-th stage (idx divisible by it), on `threads` workers; `progress(done, total)`
// is called from the calling thread now and then. The result is in the order of `stages` and
// does not depend on the thread count (unless the solver runs on time).
std::vector<StageOutcome> measureStages(const std::vector<StageEntry>& stages, const MeasureOptions& options,
                                        int sample, int threads, const std::function<void(int, int)>& progress = {});

struct TallyRow {
    std::string label;  // "1-500", "5 colours"
    int firstIdx = 0, lastIdx = 0;
    int stages = 0;
    std::array<std::array<int, 3>, kPlayers> reached{};  // [player][stars - 1]: stages with at least that many
    double share(Player player, int stars) const;
};

struct DifficultyTable {
    std::vector<TallyRow> byBlock;    // blocks of `blockSize` stages by idx, in order
    std::vector<TallyRow> byColours;  // colour counts, rising
};

// `stageCount` (when known) ends the label of the last block at the set's last stage.
DifficultyTable tallyOutcomes(const std::vector<StageOutcome>& outcomes, int blockSize = 500, int stageCount = 0);

// Markdown tables: one row per block and one per colour count, a column per player and star.
std::string tableMarkdown(const DifficultyTable& table, std::string_view title);

// A gnuplot script that draws the share of stages reaching each star level for each player over
// the stage number (a point per row of byBlock), one panel per set, into `pngPath`.
struct PlotPanel {
    std::string title;
    DifficultyTable table;
};
std::string plotScript(const std::vector<PlotPanel>& panels, std::string_view pngPath);

}  // namespace stagegen
