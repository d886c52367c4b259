#pragma once
// The realtime database client: reads one value once, by key, below the root of the document at
// an address. A "file://" address names a JSON document (a relative path is taken from the
// installed data path, the folder holding assets/); an "http://" (or "https://") address is read
// with a GET of "<address>/<key>.json". The read runs on a worker thread and has one deadline for
// the whole of it; its result is handed to the main thread before the completion runs.
//
// Every reply is untrusted: it is refused past kMaxDocumentBytes or past kMaxNestingDepth levels
// of arrays and objects, before any JSON tree is built, so no later copy or dump of the value can
// recurse deeper than that.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace services {

class CompletionQueue;

// The value read under a key. exists is false for a missing key or a null value.
struct DataSnapshot {
    std::string key;
    bool exists = false;
    nlohmann::json value;
    // The value's text form: a string as it is, any other value as JSON text, "" when missing.
    std::string text() const;
};

struct DatabaseReadResult {
    bool ok = false;       // the read itself succeeded (a missing key is still a success)
    bool refused = false;  // a reply came, but broke a limit of the reader (size, nesting)
    std::string error;     // why it failed
    DataSnapshot snapshot;
};

class RealtimeDatabase {
public:
    static constexpr std::size_t kMaxDocumentBytes = 1 << 20;
    static constexpr int kMaxNestingDepth = 64;
    // How long closing waits for a worker that a cut-off cannot reach (a name look-up under way);
    // past it the worker is left to end on its own, and its result is dropped.
    static constexpr std::chrono::milliseconds kCloseWait{500};

    RealtimeDatabase(CompletionQueue& queue, std::string url, std::string installedDataPath,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Cuts off the reads still running and drops their results; never waits for the network.
    ~RealtimeDatabase();
    RealtimeDatabase(const RealtimeDatabase&) = delete;
    RealtimeDatabase& operator=(const RealtimeDatabase&) = delete;

    const std::string& url() const { return url_; }
    // Reads whose result has not been handed to the main thread yet.
    int readsInFlight() const;

    // Reads the child `key` of the root once on a worker thread; done runs on the main thread.
    // Throws std::invalid_argument for a key that cannot name a child (empty, or holding
    // ". $ # [ ] /" or control characters).
    void getValueOnce(const std::string& key, std::function<void(const DatabaseReadResult&)> done);

    // The blocking read that the worker performs. An HTTP read ends within `timeout` (a slow name
    // look-up aside), or soon after `*cancelled` (when given) turns true; a file is read without
    // waiting on anything.
    static DatabaseReadResult readNow(const std::string& url, const std::string& installedDataPath,
                                      const std::string& key, std::chrono::milliseconds timeout,
                                      const std::atomic<bool>* cancelled = nullptr);
    static bool validKey(const std::string& key);

private:
    // What the database and its workers share; it outlives a database closed on a worker that
    // has not ended yet.
    struct Shared;
    std::string url_;
    std::string installedDataPath_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
};

}  // namespace services
