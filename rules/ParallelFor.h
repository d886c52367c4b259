#pragma once
// Work shared by threads.
//
// parallelFor splits [0, count) into `threads` contiguous slices and runs work(begin, end, slice) on each,
// the first slice on the calling thread. Slices are the same for the same count and thread
// count, so results merged in slice order do not depend on timing.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumen::game {

template <typename Work>
void parallelFor(int count, int threads, Work work) {
    threads = std::max(1, std::min(threads, count));
    if (threads == 1) {
        work(0, count, 0);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads - 1));
    auto sliceStart = [&](int slice) { return static_cast<int>(static_cast<long long>(count) * slice / threads); };
    for (int slice = 1; slice < threads; ++slice)
        workers.emplace_back([&, slice] { work(sliceStart(slice), sliceStart(slice + 1), slice); });
    work(0, sliceStart(1), 0);
    for (std::thread& worker : workers) worker.join();
}

// Threads kept for many short rounds of work (a search's batches, a few milliseconds each),
// where starting threads for every round would cost a noticeable share. run(count, work) calls
// work(task) once for every task in [0, count), task t on worker t % threads (worker 0 is the
// calling thread), and returns when all are done.
class WorkerPool {
public:
    explicit WorkerPool(int threads) : threads_(std::max(1, threads)) {
        for (int worker = 1; worker < threads_; ++worker) workers_.emplace_back([this, worker] { serve(worker); });
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    int threads() const { return threads_; }

    void run(int count, const std::function<void(int)>& work) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work_ = &work;
            count_ = count;
            busy_ = threads_ - 1;
            ++round_;
        }
        wake_.notify_all();
        runShare(0, count, work);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        work_ = nullptr;
    }

private:
    void runShare(int worker, int count, const std::function<void(int)>& work) const {
        for (int task = worker; task < count; task += threads_) work(task);
    }

    void serve(int worker) {
        long seen = 0;
        for (;;) {
            const std::function<void(int)>* work = nullptr;
            int count = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
                if (stopping_) return;
                seen = round_;
                work = work_;
                count = count_;
            }
            runShare(worker, count, *work);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (--busy_ == 0) done_.notify_one();
            }
        }
    }

    const int threads_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(int)>* work_ = nullptr;
    int count_ = 0;
    int busy_ = 0;
    long round_ = 0;
    bool stopping_ = false;
};

}  // namespace lumen::game
