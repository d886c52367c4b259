#pragma once
// The realtime database client: reads one value once, by key, below the root of the document at
// an address. A "file://" address names a JSON document (a relative path is taken from the
// installed data path, the folder holding assets/); an "http://" (or "https://") address is read
// with a GET of "<address>/<key>.json". The read runs on a worker thread with a time-out; its result is handed
// to the main thread before the completion runs.
#include <atomic>
#include <chrono>
#include <functional>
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
    bool ok = false;      // the read itself succeeded (a missing key is still a success)
    std::string error;    // why it failed
    DataSnapshot snapshot;
};

class RealtimeDatabase {
public:
    static constexpr std::size_t kMaxDocumentBytes = 1 << 20;

    RealtimeDatabase(CompletionQueue& queue, std::string url, std::string installedDataPath,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits for reads still running (each ends within its time-out); their results are dropped.
    ~RealtimeDatabase();
    RealtimeDatabase(const RealtimeDatabase&) = delete;
    RealtimeDatabase& operator=(const RealtimeDatabase&) = delete;

    const std::string& url() const { return url_; }
    // Reads whose result has not been handed to the main thread yet.
    int readsInFlight() const { return inFlight_.load(); }

    // Reads the child `key` of the root once on a worker thread; done runs on the main thread.
    // Throws std::invalid_argument for a key that cannot name a child (empty, or holding
    // ". $ # [ ] /" or control characters).
    void getValueOnce(const std::string& key, std::function<void(const DatabaseReadResult&)> done);

    // The blocking read that the worker performs.
    static DatabaseReadResult readNow(const std::string& url, const std::string& installedDataPath,
                                      const std::string& key, std::chrono::milliseconds timeout);
    static bool validKey(const std::string& key);

private:
    CompletionQueue& queue_;
    std::string url_;
    std::string installedDataPath_;
    std::chrono::milliseconds timeout_;
    std::vector<std::thread> workers_;
    std::atomic<int> inFlight_{0};
};

}  // namespace services
