/*
 * Reads a daily post into a DailyClaim and writes the replies for a posted result and for a whole
 * day. Dates travel as text and are held as a day number: dailyDayOf converts on the way in,
 * rules::dayText on the way out. standingJson gives a player's standing the same fields in both
 * replies.
 */
#include "server/transport/DailyMessages.h"

#include <limits>

#include "protocol/Bounds.h"
#include "protocol/Keys.h"
#include "rules/DailyDate.h"
#include "server/support/JsonBody.h"

namespace server {

using namespace protocol;  // the keys and bounds, by their short names
using json = nlohmann::json;

namespace {

json standingJson(const DailyStanding& standing) {
    return {{kScore, standing.score}, {kBeadsCleared, standing.beadsCleared}, {kStars, standing.stars},
            {kRank, standing.rank},   {kPercentile, standing.percentile},     {kStreak, standing.streak}};
}

}  // namespace

std::int64_t dailyDayOf(const std::string& text) {
    const auto day = rules::parseDayText(text);
    if (!day) throw BadRequest("a date is YYYY-MM-DD, a real date of the years 2000 to 9999");
    return *day;
}

DailyClaim dailyClaimOf(const json& body) {
    DailyClaim claim;
    // The date is read first, so a bad one is reported before any fault in the line or the
    // numbers.
    claim.day = dailyDayOf(textField(body, kDate, kDayTextLength, kDayTextLength));
    // Values up to int's maximum pass the casts below unchanged.
    const int most = std::numeric_limits<int>::max();
    // Any text up to a few kilobytes is read; a line above its bound is refused by the replay, unplayed.
    claim.line = textField(body, kLine, 0, 4 * 1024);
    claim.score = static_cast<int>(integerField(body, kScore, 0, most));
    claim.beadsCleared = static_cast<int>(integerField(body, kBeadsCleared, 0, most));
    return claim;
}

json dailyPostedJson(std::int64_t day, const DailyPosted& posted) {
    // The standing's fields lie at the top level here, with the date and counts added beside them;
    // dailyDayJson nests them under kMe instead.
    json reply = standingJson(posted.standing);
    reply[kDate] = rules::dayText(day);
    reply[kImproved] = posted.improved;
    reply[kPlayerCount] = posted.playerCount;
    return reply;
}

json dailyDayJson(const DailyDay& day) {
    json entries = json::array();
    for (const DailyEntry& entry : day.top)
        entries.push_back({{kRank, entry.rank},
                           {kAccountId, entry.accountId},
                           {kDisplayName, entry.displayName},
                           {kScore, entry.score},
                           {kStars, entry.stars}});
    // Three targets are read by index, so the board must hold at least three.
    const auto& targets = day.board.targets;
    // kMe is null, not left out, when the day holds no standing for the caller.
    return {{kDate, rules::dayText(day.board.day)},
            {kLayout, day.board.digits},
            {kTargets, json::array({targets[0], targets[1], targets[2]})},
            {kPlayerCount, day.playerCount},
            {kEntries, entries},
            {kMe, day.me ? standingJson(*day.me) : json(nullptr)}};
}

}  // namespace server
