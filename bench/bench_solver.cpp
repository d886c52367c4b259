// Compares players on a fixed set of random 10 x 10 boards (five colours unless told), each given the same
// time per board: the solver's methods, the greedy player (largest group first) and the random
// player (best of as many random games as fit the time). Prints the mean best value per player.
//
//   bench_solver [--boards N] [--colours C] [--seconds S] [--threads T] [--goal score|beads|classic] [--seed N]
//                [--methods beam,nmcs,nrpa]
#include "rules/BoardRules.h"
#include "rules/SimplePlayers.h"
#include "rules/StageSolver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace lumen::game;

namespace {

struct Settings {
    int boards = 20;
    int colours = 5;
    double seconds = 0.25;
    int threads = 1;
    SolveGoal goal = SolveGoal::Score;
    std::uint64_t seed = 2024;
    std::string methods = "beam,nmcs,nrpa";
};

Settings parse(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--boards") settings.boards = std::atoi(value.c_str());
        else if (key == "--colours") settings.colours = std::atoi(value.c_str());
        else if (key == "--seconds") settings.seconds = std::atof(value.c_str());
        else if (key == "--threads") settings.threads = std::atoi(value.c_str());
        else if (key == "--seed") settings.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "--methods") settings.methods = value;
        else if (key == "--goal")
            settings.goal = value == "beads" ? SolveGoal::Beads : value == "classic" ? SolveGoal::Classic : SolveGoal::Score;
    }
    return settings;
}

std::vector<BoardRules> makeBoards(int count, int colours, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<BoardRules> boards;
    for (int n = 0; n < count; ++n) {
        int cells[BoardRules::kCells];
        for (int& cell : cells) cell = static_cast<int>(random() % static_cast<unsigned>(colours));
        BoardRules board;
        board.setCells(cells);
        boards.push_back(board);
    }
    return boards;
}

struct Row {
    std::string name;
    double total = 0;
    double seconds = 0;
    double extra = 0;  // games for the random player, effort for the solver
};

void print(const Row& row, int boards, const char* extraName) {
    std::printf("| %-28s | %10.1f | %8.3f | %14.0f %s |\n", row.name.c_str(), row.total / boards, row.seconds / boards,
                row.extra / boards, extraName);
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parse(argc, argv);
    const auto boards = makeBoards(settings.boards, settings.colours, settings.seed);
    const char* goalName = settings.goal == SolveGoal::Beads ? "beads cleared"
                           : settings.goal == SolveGoal::Classic ? "classic score"
                                                                  : "score n(n+1)";
    std::printf("%d boards 10x10, %d colours, %.3f s per board, %d thread(s), goal: %s\n\n", settings.boards,
                settings.colours, settings.seconds, settings.threads, goalName);
    std::printf("| %-28s | %10s | %8s | %21s |\n", "player", "mean best", "s/board", "per board");
    std::printf("|------------------------------|------------|----------|-----------------------|\n");

    auto timed = [](auto work, double& seconds) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    std::vector<std::pair<std::string, SolveOptions>> solvers;
    auto add = [&](const std::string& key, const std::string& name, SolveOptions options) {
        if (settings.methods.find(key) == std::string::npos) return;
        options.goal = settings.goal;
        options.threads = settings.threads;
        options.seconds = settings.seconds;
        options.effort = 0;
        options.seed = settings.seed;
        solvers.emplace_back(name, options);
    };
    add("beam", "solver: beam search", SolveOptions{.method = SolveMethod::Beam});
    add("nmcs", "solver: nested Monte-Carlo", SolveOptions{.method = SolveMethod::NestedMonteCarlo, .level = 2});
    add("nrpa", "solver: NRPA level 2", SolveOptions{.method = SolveMethod::PolicyAdaptation, .level = 2});

    for (const auto& solver : solvers) {
        const SolveOptions& options = solver.second;
        Row row{solver.first};
        for (const BoardRules& board : boards)
            timed([&] {
                const SolveResult result = solveBoard(board, options);
                row.total += result.value;
                row.extra += static_cast<double>(result.effortUsed);
            }, row.seconds);
        print(row, settings.boards, "positions");
    }

    Row greedy{"greedy (largest group first)"};
    for (const BoardRules& board : boards)
        timed([&] { greedy.total += greedyPlay(board, settings.goal).value; }, greedy.seconds);
    print(greedy, settings.boards, "-");

    Row random{"random (best of N games)"};
    std::uint64_t seed = settings.seed;
    for (const BoardRules& board : boards)
        timed([&] {
            const RandomPlayResult result = randomPlay(board, settings.goal, ++seed, 0, settings.seconds);
            random.total += result.best.value;
            random.extra += result.games;
        }, random.seconds);
    print(random, settings.boards, "games");
    return 0;
}
