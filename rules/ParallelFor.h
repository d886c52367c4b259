#pragma once
// Splits [0, count) into `threads` contiguous slices and runs work(begin, end, slice) on each,
// the first slice on the calling thread. Slices are the same for the same count and thread
// count, so results merged in slice order do not depend on timing.
#include <algorithm>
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

}  // namespace lumen::game
