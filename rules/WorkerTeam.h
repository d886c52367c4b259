#pragma once
// A fixed team of threads for a search that splits many short steps (a beam's levels) over the
// same threads: starting threads for every step costs more than the step on a loaded machine,
// waking waiting ones costs little. forSlices splits [0, count) exactly as parallelFor does, so
// results merged in slice order are the same with either.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace rules {

class WorkerTeam {
public:
    explicit WorkerTeam(int threads) : size_(std::max(1, threads)) {
        workers_.reserve(static_cast<std::size_t>(size_ - 1));
        for (int member = 1; member < size_; ++member) workers_.emplace_back([this, member] { serve(member); });
    }
    ~WorkerTeam() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    int size() const { return size_; }

    // Runs work(begin, end, slice) on `threads` contiguous slices of [0, count), the first on the
    // calling thread, and returns when all are done. A slice that throws (out of memory) is
    // rethrown here once every slice has stopped using `work`.
    template <typename Work>
    void forSlices(int count, int threads, Work work) {
        const int slices = std::max(1, std::min({threads, count, size_}));
        if (slices == 1) {
            work(0, count, 0);
            return;
        }
        auto runSlice = [](void* context, int count, int slices, int slice) {
            auto sliceStart = [&](int s) { return static_cast<int>(static_cast<long long>(count) * s / slices); };
            (*static_cast<Work*>(context))(sliceStart(slice), sliceStart(slice + 1), slice);
        };
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = Job{&work, runSlice, count, slices};
            pending_ = slices - 1;
            ++generation_;
        }
        wake_.notify_all();
        std::exception_ptr failure;
        try {
            runSlice(&work, count, slices, 0);
        } catch (...) {
            failure = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return pending_ == 0; });
        if (!failure) failure = std::exchange(workerFailure_, nullptr);
        workerFailure_ = nullptr;
        if (failure) std::rethrow_exception(failure);
    }

private:
    struct Job {
        void* context = nullptr;
        void (*run)(void*, int, int, int) = nullptr;
        int count = 0;
        int slices = 0;
    };

    void serve(int member) {
        std::uint64_t seen = 0;
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_) return;
                seen = generation_;
                job = job_;
            }
            if (member >= job.slices) continue;  // not needed for this one
            std::exception_ptr failure;
            try {
                job.run(job.context, job.count, job.slices, member);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (failure && !workerFailure_) workerFailure_ = failure;
            if (--pending_ == 0) finished_.notify_one();
        }
    }

    int size_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    Job job_;
    std::uint64_t generation_ = 0;
    int pending_ = 0;
    std::exception_ptr workerFailure_;  // the first slice of the running job that threw
    bool stopping_ = false;
};

}  // namespace rules
