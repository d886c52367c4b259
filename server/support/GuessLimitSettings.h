#pragma once
// The settings of the limit on guessing one account's password (server/domain/GuessLimits.h).
#include <chrono>

namespace server {

struct GuessLimitSettings {
    int freeAttempts = 5;                       // attempts before the first wait; 0 turns the limit off
    std::chrono::milliseconds firstWait{1000};  // doubled with each attempt after those
    std::chrono::milliseconds longestWait{15 * 60 * 1000};
    std::chrono::seconds forgetAfter{3600};  // a count with no attempt for this long is dropped
};

}  // namespace server
