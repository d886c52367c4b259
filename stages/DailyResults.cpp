/*
 * Keeps one best result per day in a map ordered by day, and converts the map to and from text
 * lines. A result enters through record as not posted, is offered by unposted while its day's
 * window is open, and leaves that list once markPosted confirms the same score. The map's order
 * gives the oldest-first lists and lets the oldest day be dropped from the front. Boards are
 * cached separately in dailyBoardOf.
 */
#include "stages/DailyResults.h"

#include <sstream>
#include <stdexcept>

#include "rules/DailyDate.h"
#include "rules/PlayLine.h"

namespace stages {

const rules::DailyBoard& dailyBoardOf(std::int64_t day) {
    static std::map<std::int64_t, rules::DailyBoard> boards;
    auto kept = boards.find(day);
    if (kept != boards.end()) return kept->second;
    // The board dropped is the one with the earliest day, not the one unused for longest.
    // References to it end there, so a caller should not hold one across requests for other days.
    if (boards.size() >= 3) boards.erase(boards.begin());
    return boards.emplace(day, rules::dailyBoardPortable(day)).first->second;
}

}  // namespace stages

bool DailyResults::record(const Day& result) {
    const auto kept = days.find(result.day);
    // A tie keeps the earlier result along with its line and posted flag.
    if (kept != days.end() && kept->second.score >= result.score) return false;
    Day fresh = result;
    // A new best always starts as not posted, whatever the caller passed in.
    fresh.posted = false;
    days[result.day] = fresh;
    while (days.size() > kKeptDays) days.erase(days.begin());
    return true;
}

std::vector<DailyResults::Day> DailyResults::unposted(std::int64_t now) const {
    std::vector<Day> waiting;
    for (const auto& [day, result] : days)
        if (!result.posted && rules::dailyWindow(day).contains(now)) waiting.push_back(result);
    return waiting;
}

bool DailyResults::markPosted(std::int64_t day, int score) {
    const auto kept = days.find(day);
    // The score must match because a better result may arrive while an older one is being sent. If
    // 900 was sent and 1200 recorded meanwhile, confirming 900 changes nothing and 1200 still
    // waits.
    if (kept == days.end() || kept->second.score != score || kept->second.posted) return false;
    kept->second.posted = true;
    return true;
}

int DailyResults::streakEndingAt(std::int64_t day) const {
    // With days 10, 11 and 12 kept and 9 absent, the streak ending at 12 is 3. If the given day
    // has no result, it is 0.
    int streak = 0;
    while (days.count(day - streak) != 0) ++streak;
    return streak;
}

std::string DailyResults::plainText() const {
    std::string text;
    for (const auto& [day, result] : days)
        text += rules::dayText(day) + " " + std::to_string(result.score) + " " + std::to_string(result.beadsCleared) +
                " " + std::to_string(result.stars) + " " + (result.posted ? "1" : "0") + " " +
                (result.line.empty() ? "-" : result.line) + "\n";
    return text;
}

namespace {

int countField(const std::string& text, int most) {
    // Nine digits at most keep std::stoi within an int, and the digit test also refuses signs and
    // spaces.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("not a count");
    const int value = std::stoi(text);
    if (value > most) throw std::invalid_argument("out of range");
    return value;
}

}  // namespace

void DailyResults::parsePlain(const std::string& text, DailyResults& into) {
    DailyResults read;
    std::istringstream lines(text);
    std::string line;
    // Empty lines are skipped but still counted, so the number in the error is the line's place in
    // the text.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string date, score, beads, stars, posted, played, extra;
        try {
            // Exactly six fields are accepted; a readable seventh rejects the line. This is why
            // plainText writes "-" for an empty line of play, which would otherwise leave only
            // five.
            if (!(fields >> date >> score >> beads >> stars >> posted >> played) || (fields >> extra))
                throw std::invalid_argument("fields");
            const auto day = rules::parseDayText(date);
            if (!day || (posted != "0" && posted != "1")) throw std::invalid_argument("fields");
            Day result{*day,          countField(score, 1'000'000), countField(beads, 100), countField(stars, 3),
                       posted == "1", played == "-" ? "" : played};
            if (!result.line.empty() && !rules::decodeLine(result.line)) throw std::invalid_argument("line");
            if (read.days.count(*day) != 0) throw std::invalid_argument("a day twice");
            read.days[*day] = result;
        } catch (const std::exception&) {
            throw std::invalid_argument("daily results line " + std::to_string(number) + " is not a day's result");
        }
    }
    into = std::move(read);
}
