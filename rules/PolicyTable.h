#pragma once
// The weights of a rollout policy, one per move code, kept exactly: an open-addressing table keyed
// by the whole 64-bit code, so that two moves never share a weight. A code never adapted weighs 1.
#include <cmath>
#include <cstdint>
#include <vector>

namespace rules {

class PolicyTable {
public:
    // The weight rollouts draw `code` with.
    float weight(std::uint64_t code) const {
        if (used_ == 0) return 1.0f;
        const Slot& slot = slots_[find(code)];
        return slot.code == code ? slot.weight : 1.0f;
    }

    // Adds `delta` to the logarithm of the weight of `code`, kept within ±limit, and brings the
    // weight up to date with it.
    void addLogit(std::uint64_t code, float delta, float limit) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        Slot& slot = slots_[find(code)];
        if (slot.code != code) {
            slot = Slot{code, 0.0f, 1.0f};
            ++used_;
        }
        slot.logit = std::fmax(-limit, std::fmin(limit, slot.logit + delta));
        slot.weight = std::exp(slot.logit);
    }

    std::size_t size() const { return used_; }

private:
    struct Slot {
        std::uint64_t code;  // kEmpty where no code is kept
        float logit;
        float weight;
    };
    static constexpr std::uint64_t kEmpty = 0;  // policyCode never gives 0

    // The slot of `code`, or the empty slot where it would go.
    std::size_t find(std::uint64_t code) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>(code ^ (code >> 32)) & mask;
        while (slots_[at].code != code && slots_[at].code != kEmpty) at = (at + 1) & mask;
        return at;
    }

    void grow() {
        std::vector<Slot> old(slots_.empty() ? kFirstSize : 2 * slots_.size(), Slot{kEmpty, 0.0f, 1.0f});
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.code != kEmpty) slots_[find(slot.code)] = slot;
    }

    static constexpr std::size_t kFirstSize = 1024;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace rules
