#include "services/RealtimeDatabase.h"

#include <fcntl.h>
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "services/CompletionQueue.h"
#include "services/ServiceFaults.h"

namespace services {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFileScheme = "file://";
constexpr const char* kHttpScheme = "http://";
constexpr const char* kHttpsScheme = "https://";
// How often a request's watch looks at its deadline and at the cancel flag.
constexpr std::chrono::milliseconds kWatchPoll{20};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

DatabaseReadResult failure(const std::string& key, std::string error) {
    DatabaseReadResult result;
    result.error = std::move(error);
    result.snapshot.key = key;
    return result;
}

DatabaseReadResult refusal(const std::string& key, std::string error) {
    DatabaseReadResult result = failure(key, std::move(error));
    result.refused = true;
    return result;
}

std::string tooLarge(const std::string& what) {
    return what + " is larger than " + std::to_string(RealtimeDatabase::kMaxDocumentBytes) + " bytes";
}

// The value under key in a parsed document; a missing key or null reads as no value.
DatabaseReadResult snapshotOf(const std::string& key, nlohmann::json&& value) {
    DatabaseReadResult result;
    result.ok = true;
    result.snapshot.key = key;
    result.snapshot.exists = !value.is_null() && !value.is_discarded();
    if (result.snapshot.exists) result.snapshot.value = std::move(value);
    return result;
}

// Follows the library's own lexer through a text and stops at the first array or object nested
// deeper than the limit, so that a hostile reply is refused before any tree of it exists.
class NestingGuard final : public nlohmann::json_sax<nlohmann::json> {
public:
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
        tooDeep = ++depth_ > RealtimeDatabase::kMaxNestingDepth;
        return !tooDeep;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int depth_ = 0;
};

// Parses a document or reply (`what` names it in errors); nullopt with `problem` set when refused.
std::optional<nlohmann::json> parseUntrusted(const std::string& text, const std::string& what, std::string& problem,
                                             bool& refused) {
    NestingGuard guard;
    if (!nlohmann::json::sax_parse(text, &guard)) {
        refused = guard.tooDeep;
        problem = what + (guard.tooDeep ? " nests arrays and objects deeper than " +
                                              std::to_string(RealtimeDatabase::kMaxNestingDepth) + " levels"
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

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The whole of a regular file, at most kMaxDocumentBytes. Opened without blocking, so that a
// named pipe or a device given as the document cannot hold the worker.
DatabaseReadResult readFileText(const std::filesystem::path& path, const std::string& key, std::string& text) {
    const std::string what = "database document " + path.string();
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return failure(key, "cannot open " + what + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return failure(key, what + " is not a file");
    if (static_cast<std::uintmax_t>(info.st_size) > RealtimeDatabase::kMaxDocumentBytes)
        return refusal(key, tooLarge(what));
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(key, "cannot read " + what + ": " + std::strerror(errno));
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // The file may have grown since it was measured.
        if (text.size() > RealtimeDatabase::kMaxDocumentBytes) return refusal(key, tooLarge(what));
    }
    DatabaseReadResult ok;
    ok.ok = true;
    return ok;
}

DatabaseReadResult readFile(const std::string& url, const std::string& installedDataPath, const std::string& key) {
    std::filesystem::path path = url.substr(std::string(kFileScheme).size());
    if (path.is_relative()) path = std::filesystem::path(installedDataPath) / path;
    std::string text;
    if (DatabaseReadResult read = readFileText(path, key, text); !read.ok) return read;
    std::string problem;
    bool refused = false;
    std::optional<nlohmann::json> document =
        parseUntrusted(text, "database document " + path.string(), problem, refused);
    if (!document) return refused ? refusal(key, problem) : failure(key, problem);
    if (!document->is_object()) return snapshotOf(key, nullptr);
    const auto it = document->find(key);
    return snapshotOf(key, it == document->end() ? nlohmann::json(nullptr) : std::move(*it));
}

// Cuts a request off from outside its thread, at its deadline or when the read is cancelled.
// The client's own time-outs apply to each socket call, so a server that sends a byte now and
// then would keep a request alive for as long as it likes. A stop that comes before the request
// has connected has nothing to shut yet, so the cut repeats until the request has ended.
class RequestWatch {
public:
    enum class Cut { None, Deadline, Cancelled };

    RequestWatch(httplib::Client& client, Clock::time_point deadline, const std::atomic<bool>* cancelled)
        : client_(client), deadline_(deadline), cancelled_(cancelled) {
        thread_ = std::thread([this] { watch(); });
    }
    ~RequestWatch() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;

    Cut cut() const {
        std::lock_guard lock(mutex_);
        return cut_;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!ended_) {
            if (cut_ == Cut::None && cancelled_ != nullptr && cancelled_->load()) cut_ = Cut::Cancelled;
            if (cut_ == Cut::None && Clock::now() >= deadline_) cut_ = Cut::Deadline;
            if (cut_ != Cut::None) client_.stop();
            changed_.wait_for(lock, kWatchPoll, [this] { return ended_; });
        }
    }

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
    BrokenPipeHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~BrokenPipeHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!alreadyPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    BrokenPipeHeld(const BrokenPipeHeld&) = delete;
    BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;

private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool alreadyPending_ = false;
};

DatabaseReadResult readHttp(const std::string& url, const std::string& key, std::chrono::milliseconds timeout,
                            const std::atomic<bool>* cancelled) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // http(s)://host[:port][/base]
    const std::string scheme = startsWith(url, kHttpsScheme) ? kHttpsScheme : kHttpScheme;
    const std::string rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    const std::string hostPort = rest.substr(0, slash);
    std::string base = slash == std::string::npos ? std::string() : rest.substr(slash);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (hostPort.empty()) return failure(key, "database address " + url + " names no host");

    httplib::Client client(scheme + hostPort);
    const auto seconds = static_cast<time_t>(timeout.count() / 1000);
    const auto micros = static_cast<time_t>((timeout.count() % 1000) * 1000);
    client.set_connection_timeout(seconds, micros);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);

    std::string body;
    bool bodyTooLarge = false;
    RequestWatch::Cut cut = RequestWatch::Cut::None;
    const httplib::Result response = [&] {
        const BrokenPipeHeld heldBack;
        const RequestWatch watch(client, deadline, cancelled);
        httplib::Result got = client.Get((base + "/" + key + ".json").c_str(), [&](const char* data, size_t length) {
            if (body.size() + length > RealtimeDatabase::kMaxDocumentBytes) {
                bodyTooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        cut = watch.cut();
        return got;
    }();
    if (cut == RequestWatch::Cut::Cancelled) return failure(key, "database read cancelled");
    if (cut == RequestWatch::Cut::Deadline)
        return failure(key, "database request failed: no whole reply within " + std::to_string(timeout.count()) +
                                " ms");
    if (bodyTooLarge) return refusal(key, tooLarge("database reply"));
    if (!response) return failure(key, "database request failed: " + httplib::to_string(response.error()));
    if (response->status != 200)
        return failure(key, "database replied with status " + std::to_string(response->status));
    std::string problem;
    bool refused = false;
    std::optional<nlohmann::json> value = parseUntrusted(body, "database reply", problem, refused);
    if (!value) return refused ? refusal(key, problem) : failure(key, problem);
    return snapshotOf(key, std::move(*value));
}

}  // namespace

struct RealtimeDatabase::Shared {
    std::atomic<bool> closing{false};
    std::mutex mutex;
    std::condition_variable workerEnded;
    CompletionQueue* queue = nullptr;  // null once the database is closed: results are dropped
    int inFlight = 0;                  // workers that have not handed over (or dropped) a result
};

std::string DataSnapshot::text() const {
    if (!exists) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

RealtimeDatabase::RealtimeDatabase(CompletionQueue& queue, std::string url, std::string installedDataPath,
                                   std::chrono::milliseconds timeout)
    : url_(std::move(url)),
      installedDataPath_(std::move(installedDataPath)),
      timeout_(timeout),
      shared_(std::make_shared<Shared>()) {
    shared_->queue = &queue;
}

RealtimeDatabase::~RealtimeDatabase() {
    shared_->closing = true;
    std::unique_lock lock(shared_->mutex);
    shared_->queue = nullptr;
    const bool allEnded =
        shared_->workerEnded.wait_for(lock, kCloseWait, [this] { return shared_->inFlight == 0; });
    lock.unlock();
    for (std::thread& worker : workers_) {
        if (!worker.joinable()) continue;
        // A worker still under way holds its own share of the state, so it can end later.
        if (allEnded)
            worker.join();
        else
            worker.detach();
    }
}

int RealtimeDatabase::readsInFlight() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->inFlight;
}

bool RealtimeDatabase::validKey(const std::string& key) {
    if (key.empty() || key.size() > 768) return false;
    for (unsigned char c : key)
        if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/' ||
            c == '?' || c == '%' || c == ' ')
            return false;
    return true;
}

DatabaseReadResult RealtimeDatabase::readNow(const std::string& url, const std::string& installedDataPath,
                                             const std::string& key, std::chrono::milliseconds timeout,
                                             const std::atomic<bool>* cancelled) {
    try {
        if (!validKey(key)) return failure(key, "invalid database key '" + key + "'");
        if (ServiceFaults::consume(ServiceFault::Database)) return failure(key, "database read switched off");
        if (startsWith(url, kFileScheme)) return readFile(url, installedDataPath, key);
        if (startsWith(url, kHttpScheme) || startsWith(url, kHttpsScheme))
            return readHttp(url, key, timeout, cancelled);
        return failure(key, "unsupported database address " + url);
    } catch (const std::exception& e) {
        return failure(key, e.what());
    }
}

void RealtimeDatabase::getValueOnce(const std::string& key, std::function<void(const DatabaseReadResult&)> done) {
    if (!validKey(key)) throw std::invalid_argument("invalid database key '" + key + "'");
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->inFlight;
    }
    // The worker reaches nothing of this object but the shared state, since closing may leave it
    // running past the object's end.
    workers_.emplace_back([shared = shared_, key, done = std::move(done), url = url_, dataPath = installedDataPath_,
                           timeout = timeout_]() mutable {
        DatabaseReadResult result = readNow(url, dataPath, key, timeout, &shared->closing);
        std::lock_guard lock(shared->mutex);
        if (shared->queue != nullptr)
            shared->queue->postFromWorker([done = std::move(done), result = std::move(result)] { done(result); });
        --shared->inFlight;
        shared->workerEnded.notify_all();
    });
}

}  // namespace services
