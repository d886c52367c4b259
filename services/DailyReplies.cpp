#include "services/DailyReplies.h"

#include <limits>

#include "protocol/Bounds.h"
#include "protocol/Keys.h"

namespace services {

using namespace protocol;  // the keys, bounds and statuses, by their short names
using json = nlohmann::json;

namespace {

constexpr std::int64_t kMaxInt = std::numeric_limits<int>::max();

std::optional<DailyStanding> standingOf(const json& body, std::int64_t playerCount) {
    if (!body.is_object()) return std::nullopt;
    const auto score = integerOf(body, kScore, 0, kMaxInt);
    const auto stars = integerOf(body, kStars, 0, 3);
    const auto rank = integerOf(body, kRank, 1);
    const auto percentile = integerOf(body, kPercentile, 0, 100);
    const auto streak = integerOf(body, kStreak, 0, kMaxInt);
    if (!score || !stars || !rank || !percentile || !streak || *rank > playerCount) return std::nullopt;
    return DailyStanding{static_cast<int>(*score),      static_cast<int>(*stars), *rank, playerCount,
                         static_cast<int>(*percentile), static_cast<int>(*streak)};
}

}  // namespace

json dailyResultBody(const DailyResultClaim& claim) {
    return {{kDate, claim.date}, {kLine, claim.line}, {kScore, claim.score}, {kBeadsCleared, claim.beadsCleared}};
}

DailyResultReply dailyResultReplyOf(const Reply& reply) {
    DailyResultReply answer;
    answer.error = reply.error;
    if (reply.status == kUnprocessable) {
        answer.verdict = DailyVerdict::Refused;
        return answer;
    }
    if (!reply.ok()) return answer;
    const auto players = integerOf(reply.body, kPlayerCount, 1);
    const auto standing = players ? standingOf(reply.body, *players) : std::nullopt;
    if (!standing) {
        answer.error = "the server's answer to a daily result is malformed";
        return answer;
    }
    answer.verdict = DailyVerdict::Kept;
    answer.standing = *standing;
    return answer;
}

std::optional<DailyDayPage> dailyDayOf(const json& body) {
    if (!body.is_object()) return std::nullopt;
    DailyDayPage page;
    const auto date = textOf(body, kDate, kDayTextLength);
    const auto layout = textOf(body, kLayout, 100);
    const auto players = integerOf(body, kPlayerCount, 0);
    if (!date || !layout || !players || !body.contains(kEntries) || !body[kEntries].is_array()) return std::nullopt;
    page.date = *date;
    page.layout = *layout;
    page.playerCount = *players;
    for (const json& item : body[kEntries]) {
        if (!item.is_object()) return std::nullopt;
        const auto rank = integerOf(item, kRank, 1, *players);
        const auto name = textOf(item, kDisplayName, kMaxDisplayName);
        const auto score = integerOf(item, kScore, 0, kMaxInt);
        const auto stars = integerOf(item, kStars, 0, 3);
        if (!rank || !name || !score || !stars) return std::nullopt;
        page.top.push_back({*rank, *name, static_cast<int>(*score), static_cast<int>(*stars)});
    }
    if (body.contains(kMe) && !body[kMe].is_null()) {
        page.me = standingOf(body[kMe], *players);
        if (!page.me) return std::nullopt;
    }
    return page;
}

}  // namespace services
