#pragma once
// The threads that serve the HTTP connections. cpp-httplib keeps a keep-alive connection on one
// thread for as long as it is open (up to the keep-alive timeout after its last request), so a
// fixed pool lets in only as many clients at once as it has threads: the next one waits, however
// idle the others are. Here a connection that finds no idle thread gets a new one, up to a ceiling;
// `kept` threads stay for the next connections, and the others end once idle for a while.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace server {

class ConnectionThreads : public httplib::TaskQueue {
public:
    static constexpr std::chrono::seconds kIdleEnd{10};  // how long a thread above `kept` waits

    ConnectionThreads(std::size_t kept, std::size_t most);
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // Runs the job on an idle thread, or a new one; at the ceiling it waits for a thread to free.
    void enqueue(std::function<void()> job) override;
    // Lets every job queued or running finish, then ends the threads.
    void shutdown() override;

private:
    using Threads = std::list<std::thread>;
    void startThread();  // with mutex_ held
    void work(Threads::iterator self);
    void joinFinished();  // with mutex_ held

    const std::size_t kept_;
    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable threadEnded_;
    std::deque<std::function<void()>> jobs_;
    Threads threads_;                  // the running threads
    std::vector<std::thread> ended_;   // threads that have left work(), still to be joined
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace server
