#pragma once
// The daily board's request and reply bodies (protocol/Keys.h): what a post claims, and the
// JSON of a post's standing and of a day.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "server/domain/DailyBoards.h"

namespace server {

// The day of a path or a body: 400 unless a real "YYYY-MM-DD".
std::int64_t dailyDayOf(const std::string& text);
DailyClaim dailyClaimOf(const nlohmann::json& body);

nlohmann::json dailyPostedJson(std::int64_t day, const DailyPosted& posted);
nlohmann::json dailyDayJson(const DailyDay& day);

}  // namespace server
