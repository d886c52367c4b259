#include "services/HttpGuards.h"

#include <pthread.h>

namespace services {

namespace {

// How often a request's watch looks at its deadline and at the cancel flag.
constexpr std::chrono::milliseconds kWatchPoll{20};

}  // namespace

RequestWatch::RequestWatch(httplib::Client& client, Clock::time_point deadline, const std::atomic<bool>* cancelled)
    : client_(client), deadline_(deadline), cancelled_(cancelled) {
    thread_ = std::thread([this] { watch(); });
}

RequestWatch::~RequestWatch() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

RequestWatch::Cut RequestWatch::cut() const {
    std::lock_guard lock(mutex_);
    return cut_;
}

void RequestWatch::watch() {
    std::unique_lock lock(mutex_);
    while (!ended_) {
        if (cut_ == Cut::None && cancelled_ != nullptr && cancelled_->load()) cut_ = Cut::Cancelled;
        if (cut_ == Cut::None && Clock::now() >= deadline_) cut_ = Cut::Deadline;
        if (cut_ != Cut::None) client_.stop();
        changed_.wait_for(lock, kWatchPoll, [this] { return ended_; });
    }
}

BrokenPipeHeld::BrokenPipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
}

BrokenPipeHeld::~BrokenPipeHeld() {
    sigset_t pending;
    sigpending(&pending);
    if (!alreadyPending_ && sigismember(&pending, SIGPIPE) == 1) {
        const timespec now{0, 0};
        sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void setClientTimeouts(httplib::Client& client, std::chrono::milliseconds timeout) {
    const auto seconds = static_cast<time_t>(timeout.count() / 1000);
    const auto micros = static_cast<time_t>((timeout.count() % 1000) * 1000);
    client.set_connection_timeout(seconds, micros);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);
}

}  // namespace services
