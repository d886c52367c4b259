#pragma once
// What every request of the game to a server needs around cpp-httplib: one deadline for the whole
// request (the library's own time-outs apply to each socket call only), a cut-off from outside the
// requesting thread, SIGPIPE held back while the request writes; replies are parsed as untrusted
// JSON (UntrustedJson.h).
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/UntrustedJson.h"

namespace services {

// Cuts a request off at its deadline or when *cancelled turns true. A stop that comes before the
// request has connected has nothing to shut yet, so the cut repeats until the request has ended.
class RequestWatch {
public:
    using Clock = std::chrono::steady_clock;
    enum class Cut { None, Deadline, Cancelled };

    RequestWatch(httplib::Client& client, Clock::time_point deadline, const std::atomic<bool>* cancelled);
    ~RequestWatch();
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;

    Cut cut() const;

private:
    void watch();

    httplib::Client& client_;
    const Clock::time_point deadline_;
    const std::atomic<bool>* const cancelled_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    Cut cut_ = Cut::None;
    std::thread thread_;
};

// The client library writes to its sockets without MSG_NOSIGNAL, so a server that drops the
// connection (or a cut-off) while a request is sent would end the whole process with SIGPIPE.
// The signal is held back on the requesting thread for the request, and one it raised is taken
// away before the thread's mask is restored; the write itself fails with EPIPE.
class BrokenPipeHeld {
public:
    BrokenPipeHeld();
    ~BrokenPipeHeld();
    BrokenPipeHeld(const BrokenPipeHeld&) = delete;
    BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;

private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool alreadyPending_ = false;
};

// Sets the library's per-call time-outs to the whole request's.
void setClientTimeouts(httplib::Client& client, std::chrono::milliseconds timeout);

}  // namespace services
