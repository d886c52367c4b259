#pragma once
// The limit on guessing one account's password, whatever the addresses the guesses come from:
// the first few attempts go through, then each waits twice as long after the last as the one
// before (up to a ceiling), and an attempt made before its time is refused unchecked. Every
// attempt counts when it is let through (so guesses sent at once are not all let through), and a
// right password clears the count. The counts are kept in Redis, on its clock, and shared by every
// process; while Redis cannot answer, each process keeps its own.
//
// A sign-in from an installation the account knows (one that signed in to it before, proven by
// its device secret) is never held back by this limit: a flood of guesses cannot lock the owner out.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/support/AsioSupport.h"
#include "server/storage/RedisPipeline.h"
#include "server/support/GuessLimitSettings.h"

namespace server {

class GuessLimits {
public:
    using Clock = std::chrono::steady_clock;
    GuessLimits(std::string keyPrefix, GuessLimitSettings settings);

    // Counts one attempt on the subject (a login name, an account) and answers 0, or refuses it
    // and answers the whole seconds to wait. freeAttempts 0 turns the limit off.
    awaitable<int> attempt(RedisPipeline& redis, const std::string& subject);
    // A right password: the subject's count starts again.
    awaitable<void> succeeded(RedisPipeline& redis, const std::string& subject);

    // The wait before the next attempt after `attempts` attempts, the last `since` ago.
    Clock::duration waitAfter(std::int64_t attempts, Clock::duration since) const;

private:
    struct Count {
        std::int64_t attempts = 0;
        Clock::time_point last;
    };
    int attemptLocally(const std::string& subject);

    std::string prefix_;
    GuessLimitSettings settings_;
    std::mutex mutex_;
    std::unordered_map<std::string, Count> local_;  // while Redis is down
};

}  // namespace server
