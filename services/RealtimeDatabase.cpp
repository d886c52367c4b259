#include "services/RealtimeDatabase.h"

#include <fcntl.h>
#ifndef LUMEN_WEB
#include <httplib.h>
#endif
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
#ifndef LUMEN_WEB
#include "services/HttpGuards.h"
#endif
#include "services/ServiceFaults.h"
#include "services/UntrustedJson.h"

namespace services {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFileScheme = "file://";
constexpr const char* kHttpScheme = "http://";
constexpr const char* kHttpsScheme = "https://";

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

std::optional<nlohmann::json> parseUntrusted(const std::string& text, const std::string& what, std::string& problem,
                                             bool& refused) {
    return parseUntrustedJson(text, what, RealtimeDatabase::kMaxNestingDepth, problem, refused);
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

#ifdef LUMEN_WEB
// The browser build has no HTTP client of its own yet: it reads the packaged file only.
DatabaseReadResult readHttp(const std::string& url, const std::string& key, std::chrono::milliseconds,
                            const std::atomic<bool>*) {
    return failure(key, "database address " + url + ": this build reads file:// addresses only");
}
#else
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
    setClientTimeouts(client, timeout);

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
        return failure(key,
                       "database request failed: no whole reply within " + std::to_string(timeout.count()) + " ms");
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
#endif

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
    const bool allEnded = shared_->workerEnded.wait_for(lock, kCloseWait, [this] { return shared_->inFlight == 0; });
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
        if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/' || c == '?' ||
            c == '%' || c == ' ')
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
#ifdef LUMEN_WEB
    // One thread in the browser: the (file) read runs now, its answer comes on a later frame.
    DatabaseReadResult result = readNow(url_, installedDataPath_, key, timeout_, &shared_->closing);
    shared_->queue->deliverLater([shared = shared_, done = std::move(done), result = std::move(result)] {
        {
            std::lock_guard lock(shared->mutex);
            --shared->inFlight;
        }
        done(result);
    });
#else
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
#endif
}

}  // namespace services
