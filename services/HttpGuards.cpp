#include "services/HttpGuards.h"

#include <pthread.h>

namespace services {

namespace {

// How often a request's watch looks at its deadline and at the cancel flag.
constexpr std::chrono::milliseconds kWatchPoll{20};

// Follows the library's own lexer through a text and stops at the first array or object nested
// deeper than the limit.
class NestingGuard final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit NestingGuard(int maxDepth) : maxDepth_(maxDepth) {}
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() {
        tooDeep = ++depth_ > maxDepth_;
        return !tooDeep;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int maxDepth_;
    int depth_ = 0;
};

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

std::optional<nlohmann::json> parseUntrustedJson(const std::string& text, const std::string& what, int maxDepth,
                                                 std::string& problem, bool& refused) {
    NestingGuard guard(maxDepth);
    if (!nlohmann::json::sax_parse(text, &guard)) {
        refused = guard.tooDeep;
        problem =
            what + (guard.tooDeep ? " nests arrays and objects deeper than " + std::to_string(maxDepth) + " levels"
                                  : " is not JSON");
        return std::nullopt;
    }
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        problem = what + " is not JSON";
        return std::nullopt;
    }
    return value;
}

}  // namespace services
