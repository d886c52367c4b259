// The daily boards: prints a day's board and targets, or measures how hard the boards of a run
// of days are for random play (the best of eight games of uniformly drawn moves, on seeds of
// their own) and greedy play (largest group first), as the shares of days on which each reaches
// one, two and three stars.
//
//   daily [--date YYYY-MM-DD]                                one day's board, as both sides compute it
//   daily --report [--date FIRST] [--days N] [--threads T]   the shares over N days from FIRST
#include "rules/BoardRules.h"
#include "rules/DailyBoard.h"
#include "rules/DailyDate.h"
#include "rules/RolloutPolicy.h"
#include "rules/SimplePlayers.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

using namespace rules;

namespace {

constexpr int kRandomGames = 8;

struct DayOutcome {
    int randomStars = 0;
    int greedyStars = 0;
    int colours = 0;
};

DayOutcome measureDay(std::int64_t day) {
    const DailyBoard daily = dailyBoard(day);
    const auto board = BoardRules::fromDigits(daily.digits);
    int bestRandom = 0;
    SearchRandom seeds(0x5EED0000ull ^ static_cast<std::uint64_t>(day) * 0x9E3779B97F4A7C15ull);
    for (int game = 0; game < kRandomGames; ++game)
        bestRandom = std::max(bestRandom, randomPlay(*board, SolveGoal::Score, seeds.next(), 1, 0).best.score);
    return DayOutcome{daily.starsFor(bestRandom), daily.starsFor(greedyPlay(*board, SolveGoal::Score).score),
                      daily.colours};
}

int report(std::int64_t first, int days, int threads) {
    std::vector<DayOutcome> outcomes(static_cast<std::size_t>(days));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int k; (k = next.fetch_add(1)) < days;) outcomes[k] = measureDay(first + k);
        });
    for (std::thread& worker : workers) worker.join();
    std::array<std::array<int, 3>, 2> reached{};
    for (const DayOutcome& outcome : outcomes)
        for (int stars = 1; stars <= 3; ++stars) {
            if (outcome.randomStars >= stars) ++reached[0][stars - 1];
            if (outcome.greedyStars >= stars) ++reached[1][stars - 1];
        }
    std::printf("Daily boards %s to %s (%d days)\n\n", dayText(first).c_str(), dayText(first + days - 1).c_str(), days);
    std::printf("| player | 1 star | 2 stars | 3 stars |\n|---|---|---|---|\n");
    const char* names[2] = {"random (best of 8)", "greedy"};
    for (int player = 0; player < 2; ++player) {
        std::printf("| %s |", names[player]);
        for (int stars = 0; stars < 3; ++stars)
            std::printf(" %d (%.1f%%) |", reached[player][stars], 100.0 * reached[player][stars] / days);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Prints or measures the daily boards"};
    std::string date = dayText(utcDayOf(static_cast<std::int64_t>(std::time(nullptr))));
    bool measure = false;
    int days = 365;
    int threads = static_cast<int>(std::max(1u, std::min(6u, std::thread::hardware_concurrency())));
    app.add_option("--date", date, "The day (YYYY-MM-DD, UTC), or the first day of the report");
    app.add_flag("--report", measure, "Measure random and greedy play over --days days from --date");
    app.add_option("--days", days, "Report: number of days")->check(CLI::PositiveNumber);
    app.add_option("--threads", threads, "Report: worker threads")->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);
    const auto day = parseDayText(date);
    if (!day) {
        std::fprintf(stderr, "daily: %s is not a date YYYY-MM-DD between %d and %d\n", date.c_str(), kFirstDailyYear,
                     kLastDailyYear);
        return 2;
    }
    if (measure) return report(*day, days, threads);
    const DailyBoard board = dailyBoard(*day);
    std::printf("%s\ncolours %d, solver %d\n", dailyBoardText(board).c_str(), board.colours, board.solverScore);
    return 0;
}
