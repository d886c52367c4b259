#pragma once
// The daily board's flow: today's board (the same the server computes from the date), the
// player's results of each day kept on this device with their lines (DailyResults), posting a
// day's best to the server (at once, or when the server answers again while the day still takes
// results), and the standing the server answered, for the end card. One instance.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/SingleInstance.h"
#include "rules/DailyBoard.h"
#include "rules/DailyDate.h"
#include "services/GameServicesClient.h"
#include "stages/DailyResults.h"

class DailyMgr : public engine::Component, public engine::SingleInstance<DailyMgr> {
public:
    static constexpr double kRetrySeconds = 20;  // between tries to post a waiting result

    // The moment now, seconds since 1970-01-01 UTC (the system clock; tests may set another).
    static std::int64_t systemNow();
    std::function<std::int64_t()> clock = &DailyMgr::systemNow;

    void awake() override;
    void update() override;

    std::int64_t today() const { return rules::utcDayOf(clock()); }
    const rules::DailyBoard& boardOf(std::int64_t day) const { return stages::dailyBoardOf(day); }
    // The day being played (today when it started).
    std::int64_t playingDay() const { return playingDay_; }
    void setPlayingDay(std::int64_t day) { playingDay_ = day; }

    // The end of a game on the day's board: keeps the result when it is the day's best, saves,
    // and posts it; the end card's standing line follows the answer.
    void FinishGame(int score, int beadsCleared, const std::string& line);
    // The end card's line under the result: the rank of the day, posting, or why not.
    const std::string& StandingText() const { return standingText_; }
    const std::optional<services::DailyStanding>& Standing() const { return standing_; }

    // Yesterday's top ten and the player's standing, loaded from the server; done gets nullopt
    // when it could not be loaded.
    void LoadDay(std::int64_t day, std::function<void(const std::optional<services::DailyDayPage>&)> done);

    const DailyResults& Results() const { return results_; }
    void LoadResults();

private:
    void saveResults() const;
    std::string filePath() const;
    void postWaiting();
    void landPost(std::int64_t day, int score, const services::DailyResultReply& reply);
    services::GameServicesClient* client() const;

    DailyResults results_;
    bool resultsReadable_ = true;  // false when the file was damaged and could not be kept aside
    std::int64_t playingDay_ = 0;
    bool posting_ = false;
    double sinceTry_ = kRetrySeconds;
    std::optional<services::DailyStanding> standing_;
    std::string standingText_;
};
