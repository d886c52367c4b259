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

template <class T>
std::vector<T> shrinkFailing(std::vector<T> items, const std::function<bool(const std::vector<T>&)>& fails,
                             std::size_t maxRuns, ShrinkStats* stats = nullptr) {
    ShrinkStats local;
    ShrinkStats& s = stats != nullptr ? *stats : local;
    auto attempt = [&](const std::vector<T>& candidate) {
        if (s.runs >= maxRuns) {
            s.budgetSpent = true;
            return false;
        }
        ++s.runs;
        return fails(candidate);
    };
    std::size_t chunks = 2;
    while (items.size() >= 2) {
        const std::size_t size = items.size();
        chunks = std::min(chunks, size);
        bool reduced = false;
        for (std::size_t i = 0; i < chunks && !reduced; ++i) {
            // Drop chunk i, keep the rest in order.
            const std::size_t begin = size * i / chunks, end = size * (i + 1) / chunks;
            std::vector<T> rest;
            rest.reserve(size - (end - begin));
            rest.insert(rest.end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(begin));
            rest.insert(rest.end(), items.begin() + static_cast<std::ptrdiff_t>(end), items.end());
            if (attempt(rest)) {
                items = std::move(rest);
                chunks = std::max<std::size_t>(chunks - 1, 2);
                reduced = true;
            }
        }
        if (s.budgetSpent) break;
        if (!reduced) {
            if (chunks >= size) break;  // every single action is needed
            chunks = std::min(chunks * 2, size);
        }
    }
    if (items.size() == 1 && attempt({})) items.clear();
    return items;
}

}  // namespace monkey
