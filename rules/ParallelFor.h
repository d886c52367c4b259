#pragma once
// Splits [0, count) into `threads` contiguous slices and runs work(begin, end, slice) on each,
// the first slice on the calling thread. Slices are the same for the same count and thread
// count, so results merged in slice order do not depend on timing. A slice that throws (out of
// memory) is rethrown once every slice has ended.
#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace rules {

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
    std::mutex mutex;
    std::exception_ptr failure;
    auto runSlice = [&](int slice) {
        try {
            work(sliceStart(slice), sliceStart(slice + 1), slice);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!failure) failure = std::current_exception();
        }
    };
    for (int slice = 1; slice < threads; ++slice) workers.emplace_back(runSlice, slice);
    runSlice(0);
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace rules
