// Solves boards given in the common text form (rows top first, colours separated by spaces,
// boards separated by a blank line) and prints the best value found for each, then the total.
//
//   solve boards.txt --goal classic --seconds 10
//   solve - --goal score --effort 5000000 --moves < boards.txt
//
// 15 x 15 and 10 x 10 boards are supported; a 9 is an empty cell, and a line of 100 digits is a
// stage layout as the stage files hold it (BeadData), so every shipped stage can be solved. The
// classic goal is the usual benchmark rule: (n - 2)^2 per group of n, 1000 more for an empty board.
#include "engine/AtomicFile.h"
#include "rules/BoardRules.h"
#include "rules/BoardText.h"
#include "rules/StageSolver.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

using namespace rules;

namespace {

template <class Board>
SolveResult solveText(const TextBoard& text, const SolveOptions& options) {
    Board board;
    board.setCells(text.cells.data());
    return solveBoard(board, options);
}

std::string movesText(const SolveResult& result) {
    std::string text;
    for (const SolvedMove& move : result.moves) {
        if (!text.empty()) text += ' ';
        text += std::to_string(move.col) + "," + std::to_string(move.row);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Finds the best line of play on SameGame boards and prints each best value"};
    std::string input = "-";
    std::string goalName = "classic";
    std::string methodName = "auto";
    SolveOptions options;
    options.threads = 0;
    options.effort = 0;
    options.seconds = 0;
    bool printMoves = false;
    app.add_option("input", input, "File of boards, or - for standard input");
    app.add_option("--goal", goalName, "classic, score (n(n+1) per group) or beads")
        ->check(CLI::IsMember({"classic", "score", "beads"}));
    app.add_option("--method", methodName, "auto (best measured for the goal), beam, nmcs or nrpa")
        ->check(CLI::IsMember({"auto", "beam", "nmcs", "nrpa"}));
    app.add_option("--threads", options.threads, "Threads, 0 for one per core");
    app.add_option("--effort", options.effort, "Positions to generate per board (deterministic budget)");
    app.add_option("--seconds", options.seconds, "Time per board");
    app.add_option("--seed", options.seed, "Seed of the Monte-Carlo methods");
    app.add_option("--level", options.level, "Nesting level of nmcs and nrpa");
    app.add_flag("--moves", printMoves, "Print each best line as col,row presses (row 0 at the bottom)");
    CLI11_PARSE(app, argc, argv);

    const std::map<std::string, SolveGoal> goals{
        {"classic", SolveGoal::Classic}, {"score", SolveGoal::Score}, {"beads", SolveGoal::Beads}};
    const std::map<std::string, SolveMethod> methods{{"auto", SolveMethod::Auto},
                                                     {"beam", SolveMethod::Beam},
                                                     {"nmcs", SolveMethod::NestedMonteCarlo},
                                                     {"nrpa", SolveMethod::PolicyAdaptation}};
    options.goal = goals.at(goalName);
    options.method = methods.at(methodName);
    if (options.effort <= 0 && options.seconds <= 0) options.effort = 20'000'000;

    std::vector<TextBoard> boards;
    try {
        const std::string text =
            input == "-" ? std::string(std::istreambuf_iterator<char>(std::cin), {}) : engine::readWholeFile(input);
        boards = parseBoardTexts(text);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "solve: %s\n", error.what());
        return 1;
    }

    long long total = 0;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const TextBoard& board = boards[i];
        const auto start = std::chrono::steady_clock::now();
        SolveResult result;
        if (board.cols == 15 && board.rows == 15) {
            result = solveText<BasicBoardRules<15, 15, kRulesGravity>>(board, options);
        } else if (board.cols == 10 && board.rows == 10) {
            result = solveText<BoardRules>(board, options);
        } else {
            std::fprintf(stderr, "solve: board at line %d is %d x %d; only 15 x 15 and 10 x 10 are supported\n",
                         board.firstLine, board.cols, board.rows);
            return 1;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += result.value;
        std::printf("board %zu: %d  (%zu moves, %s, %.1f s)\n", i + 1, result.value, result.moves.size(),
                    result.boardCleared ? "cleared" : "not cleared", seconds);
        if (printMoves) std::printf("  %s\n", movesText(result).c_str());
        std::fflush(stdout);
    }
    std::printf("total: %lld\n", total);
    return 0;
}
