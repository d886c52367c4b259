#pragma once
// The days of the daily board: a day is a UTC calendar date, counted as days from 1970-01-01 and
// written "YYYY-MM-DD". Whole numbers only, so every machine agrees on which day a moment is.
//
// A day's board takes results for a while after the day: it opens when the day begins in the
// earliest time zone (UTC+14, 14 h before the UTC midnight that begins it) and stays open 24 h
// past the day's end in the latest one (UTC-12, 12 h after the UTC midnight that ends it). So
// the board of day D takes posts in [D 00:00 UTC - 14 h, D+1 00:00 UTC + 12 h + 24 h), i.e. from
// D-1 10:00 UTC up to, not including, D+2 12:00 UTC: a game played offline anywhere on its
// local D is posted on time if the device comes back online within a day of its local midnight.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rules {

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1 .. 12
    int day = 1;    // 1 .. days of the month
};

inline constexpr std::int64_t kSecondsPerDay = 86'400;
inline constexpr std::int64_t kDailyOpensBefore = 14 * 3'600;         // before the day's UTC start
inline constexpr std::int64_t kDailyClosesAfter = (12 + 24) * 3'600;  // after the day's UTC end
inline constexpr int kFirstDailyYear = 2000;                          // dates outside these years
inline constexpr int kLastDailyYear = 9999;                           // are not days of a board

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t daysFromCivil(const CivilDate& date);
CivilDate civilFromDays(std::int64_t days);

// "YYYY-MM-DD" of a real date in the years above; nullopt for anything else.
std::optional<std::int64_t> parseDayText(std::string_view text);
std::string dayText(std::int64_t day);

// The UTC day a moment (seconds since 1970-01-01 UTC) falls on.
std::int64_t utcDayOf(std::int64_t unixSeconds);

// The span in which day `day`'s board takes results, in seconds since 1970-01-01 UTC: [opens, closes).
struct DailyWindow {
    std::int64_t opens = 0;
    std::int64_t closes = 0;
    bool contains(std::int64_t unixSeconds) const { return unixSeconds >= opens && unixSeconds < closes; }
};
DailyWindow dailyWindow(std::int64_t day);

}  // namespace rules
