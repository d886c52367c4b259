// The daily board's days and boards: dates and the span in which a day takes results, and the
// board and targets of a day, the same on the bit-gather board the server runs and on the
// portable board a game built for any machine runs.
#include <gtest/gtest.h>

#include "rules/BoardRules.h"
#include "rules/DailyBoard.h"
#include "rules/DailyDate.h"
#include "rules/ParallelFor.h"
#include "tests/Sanitizers.h"

#include <set>
#include <thread>

namespace {

using namespace rules;

TEST(DailyDate, ReadsRealDatesOnlyAndWritesThemBack) {
    struct Case {
        const char* text;
        std::int64_t day;  // -1: refused
    } cases[] = {
        {"1970-01-01", -1},                                 // before the first year of boards
        {"2000-01-01", 10'957},    {"2000-02-29", 11'016},  // 2000 is a leap year (divisible by 400)
        {"2027-01-05", 20'823},    {"2027-02-29", -1},     {"2028-02-29", 21'243}, {"2100-02-29", -1},  // 2100 is not
        {"2027-13-01", -1},        {"2027-00-10", -1},     {"2027-04-31", -1},     {"2027-1-05", -1},
        {"2027/01/05", -1},        {"2027-01-05 ", -1},    {"+027-01-05", -1},     {"", -1},
        {"9999-12-31", 2'932'896},
    };
    for (const Case& c : cases) {
        const auto day = parseDayText(c.text);
        if (c.day < 0) {
            EXPECT_FALSE(day) << c.text;
            continue;
        }
        ASSERT_TRUE(day) << c.text;
        EXPECT_EQ(*day, c.day) << c.text;
        EXPECT_EQ(dayText(*day), c.text);
    }
    for (std::int64_t day = 10'957; day < 10'957 + 50 * 366; day += 7) {
        const auto back = parseDayText(dayText(day));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, day);
    }
}

TEST(DailyDate, UtcDayOfAMomentRoundsDownAcrossMidnight) {
    const std::int64_t midnight = 20'823 * kSecondsPerDay;  // 2027-01-05 00:00 UTC
    EXPECT_EQ(utcDayOf(midnight), 20'823);
    EXPECT_EQ(utcDayOf(midnight - 1), 20'822);
    EXPECT_EQ(utcDayOf(midnight + kSecondsPerDay - 1), 20'823);
    EXPECT_EQ(utcDayOf(-1), -1);
    EXPECT_EQ(utcDayOf(0), 0);
}

TEST(DailyDate, ADayTakesResultsFromItsStartAtUtcPlus14To24HoursPastItsEndAtUtcMinus12) {
    const std::int64_t day = 20'823;  // 2027-01-05
    const std::int64_t start = day * kSecondsPerDay;
    const DailyWindow window = dailyWindow(day);
    struct Case {
        const char* moment;
        std::int64_t at;
        bool open;
    } cases[] = {
        {"2027-01-04 09:59:59 UTC", start - 14 * 3600 - 1, false},
        {"2027-01-04 10:00:00 UTC (00:00 on the day at UTC+14)", start - 14 * 3600, true},
        {"2027-01-05 00:00:00 UTC", start, true},
        {"2027-01-06 12:00:00 UTC (the day ends at UTC-12)", start + kSecondsPerDay + 12 * 3600, true},
        {"2027-01-07 11:59:59 UTC", start + 2 * kSecondsPerDay + 12 * 3600 - 1, true},
        {"2027-01-07 12:00:00 UTC (24 h past the day's end at UTC-12)", start + 2 * kSecondsPerDay + 12 * 3600, false},
    };
    for (const Case& c : cases) EXPECT_EQ(window.contains(c.at), c.open) << c.moment;
    // Every moment lies in the windows of three or four days, today's among them.
    for (std::int64_t at = start; at < start + kSecondsPerDay; at += 3600) {
        int open = 0;
        for (std::int64_t d = day - 3; d <= day + 3; ++d) open += dailyWindow(d).contains(at) ? 1 : 0;
        EXPECT_GE(open, 3);
        EXPECT_TRUE(dailyWindow(utcDayOf(at)).contains(at));
    }
}

// A change to the layout draws, the solver or the targets changes the boards of past days, on
// which the server has kept results: these days hold the boards they were first played on.
TEST(DailyBoard, PinnedDaysKeepTheirBoards) {
    struct Case {
        const char* date;
        const char* text;
    } cases[] = {
        {"2027-01-05",
         "2027-01-05 9999923129999911120399910020039902030309332222139921003222999902011219999230100099990203119999921329"
         " 280 335 445"},
        {"2027-02-28",
         "2027-02-28 9990303999999012299999931319992021230130210113110221201211232022102333999121099999932039999991201999"
         " 290 360 495"},
        {"2028-02-29",
         "2028-02-29 3332203101113130332022221223201313001201011213031012301133123100333300023230032101101323112300000011"
         " 510 600 1020"},
    };
    for (const Case& c : cases) EXPECT_EQ(dailyBoardText(dailyBoard(*parseDayText(c.date))), c.text);
}

// One day a week under the sanitizers (52 days, minutes on two cores even so); every day of the
// year in the other builds.
constexpr int kDayStride = testbudget::kUnderSanitizers ? 7 : 1;

// The server's board (bit-gather gravity) and the board a game built for any machine computes
// (portable gravity), for a year of days: same layout, same targets, byte for byte; and every
// day's board is a playable stage judged by score.
TEST(DailyBoard, AYearOfDaysIsTheSameOnBothBoardsAndPlayable) {
    const std::int64_t first = *parseDayText("2027-01-01");
    constexpr int kDays = 365 / kDayStride;
    std::vector<std::string> server(kDays), game(kDays);
    std::vector<DailyBoard> boards(kDays);
    const int threads = static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    parallelFor(kDays, threads, [&](int begin, int end, int) {
        for (int k = begin; k < end; ++k) {
            const std::int64_t day = first + std::int64_t{k} * kDayStride;
            boards[k] = dailyBoard(day);
            server[k] = dailyBoardText(boards[k]);
            game[k] = dailyBoardText(dailyBoardPortable(day));
        }
    });
    std::set<std::string> layouts;
    for (int k = 0; k < kDays; ++k) {
        EXPECT_EQ(server[k], game[k]) << dayText(first + std::int64_t{k} * kDayStride);
        const DailyBoard& board = boards[k];
        const auto rules = BoardRules::fromDigits(board.digits);
        ASSERT_TRUE(rules) << server[k];
        EXPECT_TRUE(rules->hasMove()) << server[k];
        EXPECT_GE(board.colours, 4);
        EXPECT_LE(board.colours, 5);
        EXPECT_GT(board.targets[0], 0) << server[k];
        EXPECT_LE(board.targets[0], board.targets[1]) << server[k];
        EXPECT_LE(board.targets[1], board.targets[2]) << server[k];
        EXPECT_LE(board.targets[2], board.solverScore) << server[k];
        for (const int target : board.targets) EXPECT_EQ(target % kDailyTargetStep, 0) << server[k];
        layouts.insert(board.digits);
    }
    EXPECT_EQ(layouts.size(), static_cast<std::size_t>(kDays));  // a new board every day
}

}  // namespace
