#pragma once
// Delta debugging (Zeller's ddmin): the shortest list of actions, kept in order, that still
// fails. `fails` runs one candidate (in the monkey, a fresh process replaying it); the result is
// 1-minimal: dropping any single action makes it pass, unless the budget of runs ran out.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace monkey {

struct ShrinkStats {
    std::size_t runs = 0;
    bool budgetSpent = false;
};

// `firstFailing` runs several candidates (at once, if it likes) and returns the index of the
// first, in order, that fails, or the number of candidates when none does.
template <class T>
using BatchTest = std::function<std::size_t(const std::vector<std::vector<T>>&)>;

template <class T>
std::vector<T> shrinkFailingBatched(std::vector<T> items, const BatchTest<T>& firstFailing, std::size_t batch,
                                    std::size_t maxRuns, ShrinkStats* stats = nullptr) {
    ShrinkStats local;
    ShrinkStats& s = stats != nullptr ? *stats : local;
    batch = std::max<std::size_t>(batch, 1);
    std::size_t chunks = 2;
    while (items.size() >= 2 && !s.budgetSpent) {
        const std::size_t size = items.size();
        chunks = std::min(chunks, size);
        bool reduced = false;
        for (std::size_t first = 0; first < chunks && !reduced && !s.budgetSpent; first += batch) {
            std::vector<std::vector<T>> candidates;
            for (std::size_t i = first; i < std::min(first + batch, chunks); ++i) {
                if (s.runs + candidates.size() >= maxRuns) {
                    s.budgetSpent = true;
                    break;
                }
                // Drop chunk i, keep the rest in order.
                const std::size_t begin = size * i / chunks, end = size * (i + 1) / chunks;
                std::vector<T> rest;
                rest.reserve(size - (end - begin));
                rest.insert(rest.end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(begin));
                rest.insert(rest.end(), items.begin() + static_cast<std::ptrdiff_t>(end), items.end());
                candidates.push_back(std::move(rest));
            }
            if (candidates.empty()) break;
            s.runs += candidates.size();
            const std::size_t hit = firstFailing(candidates);
            if (hit < candidates.size()) {
                items = std::move(candidates[hit]);
                chunks = std::max<std::size_t>(chunks - 1, 2);
                reduced = true;
            }
        }
        if (!reduced && !s.budgetSpent) {
            if (chunks >= size) break;  // every single action is needed
            chunks = std::min(chunks * 2, size);
        }
    }
    if (items.size() == 1 && !s.budgetSpent && s.runs < maxRuns) {
        ++s.runs;
        if (firstFailing({std::vector<T>{}}) == 0) items.clear();
    }
    return items;
}

// The same, one candidate at a time.
template <class T>
std::vector<T> shrinkFailing(std::vector<T> items, const std::function<bool(const std::vector<T>&)>& fails,
                             std::size_t maxRuns, ShrinkStats* stats = nullptr) {
    const BatchTest<T> one = [&](const std::vector<std::vector<T>>& candidates) {
        return fails(candidates.front()) ? std::size_t{0} : std::size_t{1};
    };
    return shrinkFailingBatched<T>(std::move(items), one, 1, maxRuns, stats);
}

}  // namespace monkey
