/*
 * Converts between calendar dates, day numbers and their text, and maps moments to days.
 * parseDayText leans on both conversions to reject dates that do not exist, so daysFromCivil and
 * civilFromDays must stay exact inverses.
 */
#include "rules/DailyDate.h"

#include <cstdio>

namespace rules {

// Howard Hinnant's civil-date algorithms: exact integer arithmetic over 400-year eras.
std::int64_t daysFromCivil(const CivilDate& date) {
    // Years are counted from March, which puts the leap day at the very end of a year; January and
    // February belong to the year before.
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // gives -400 / 400 = era -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t month = date.month;
    // The month term is the number of days before the month, counted from March: April gives (153
    // * 1 + 2) / 5 = 31.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

CivilDate civilFromDays(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    // Takes the leap days out before dividing by 365. The last term keeps day 146096, the era's
    // final leap day, in year 399 instead of 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    date.month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    // January and February close the March-based year, so they fall in the next calendar year.
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

std::optional<std::int64_t> parseDayText(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int fields[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f)
        for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            fields[f] = fields[f] * 10 + (text[i] - '0');
        }
    const CivilDate date{fields[0], fields[1], fields[2]};
    if (date.year < kFirstDailyYear || date.year > kLastDailyYear || date.month < 1 || date.month > 12 || date.day < 1)
        return std::nullopt;
    const std::int64_t day = daysFromCivil(date);
    const CivilDate back = civilFromDays(day);  // 2027-02-30 comes back as 2027-03-02
    // Comparing month and day is enough: a day field of at most 99 can carry into a later month
    // but never round to the same one.
    if (back.month != date.month || back.day != date.day) return std::nullopt;
    return day;
}

std::string dayText(std::int64_t day) {
    const CivilDate date = civilFromDays(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::int64_t utcDayOf(std::int64_t unixSeconds) {
    // Rounds down for moments before 1970 as well: -1 gives -(86400 / 86400) = day -1, not day 0.
    return unixSeconds >= 0 ? unixSeconds / kSecondsPerDay : -((-unixSeconds + kSecondsPerDay - 1) / kSecondsPerDay);
}

DailyWindow dailyWindow(std::int64_t day) {
    const std::int64_t start = day * kSecondsPerDay;
    // The span is 14 + 24 + 36 = 74 hours, so the windows of neighbouring days overlap.
    return DailyWindow{start - kDailyOpensBefore, start + kSecondsPerDay + kDailyClosesAfter};
}

}  // namespace rules
