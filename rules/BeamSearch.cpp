#include "rules/BeamSearch.h"

#include "rules/WorkerTeam.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace rules {
namespace {

// How a beam position is reached: its parent's place in the previous beam and the move played,
// in one word (beams hold at most kWidestBeam positions, and a position fits in kAtBits bits).
constexpr int kAtBits = 10;
constexpr std::int64_t kWidestBeam = 1 << 22;

struct Link {
    std::uint32_t bits;
    Link(std::int32_t parent, std::uint16_t at)
        : bits(static_cast<std::uint32_t>(parent) << kAtBits | static_cast<std::uint32_t>(at)) {}
    Link() : bits(0) {}
    std::int32_t parent() const { return static_cast<std::int32_t>(bits >> kAtBits); }
    std::uint16_t at() const { return static_cast<std::uint16_t>(bits & ((1u << kAtBits) - 1)); }
};
static_assert(kWidestBeam << kAtBits <= (std::int64_t{1} << 32));

// A child position, kept small (a beam generates many times its width of them): the board
// itself is rebuilt only for the survivors.
struct Candidate {
    double guide;
    std::uint64_t hash;
    std::int32_t value;
    Link link;
};
static_assert(sizeof(Candidate) == 24);

// A finished line: its final value and its last move from a parent at some depth.
struct Finish {
    int value = -1;
    int depth = 0;
    std::int32_t parent = -1;
    std::uint16_t at = 0;
};

// Expansions below this many parents per thread, and sorts below this many candidates per
// thread, are not worth starting threads for.
constexpr int kParentsPerThread = 128;
constexpr int kCandidatesPerBucket = 4096;

template <class Board>
class Beam {
public:
    Beam(const SolveObjective<Board>& objective, int width, WorkerTeam& team)
        : objective_(objective), width_(std::max(1, width)), threads_(team.size()), team_(team) {}

    SearchLine run(const Board& start, SearchBudget& budget) {
        boards_.assign(1, start.packed());
        values_.assign(1, 0);
        trails_.clear();
        trails_.emplace_back();  // depth 0: the start has no trail
        if (!start.hasMove()) return lineTo(Finish{objective_.endValue(start), 0, -1, 0});
        for (int depth = 0; !boards_.empty(); ++depth) {
            if (budget.exhausted()) break;
            budget.spend(expand(depth));
            if (best_.value >= objective_.ceiling(start)) break;
            select();
            advance();
        }
        return lineTo(best_);
    }

private:
    // Generates every child of the beam, slice by slice; returns the number of positions
    // generated. Slice s takes parents s, s + slices, ...: the beam is sorted best first, and
    // the best positions have the most moves, so contiguous slices would leave the first
    // thread with the most work. Nothing kept depends on how the parents were sliced.
    std::int64_t expand(int depth) {
        const int count = static_cast<int>(boards_.size());
        const int threads = std::min(threads_, std::max(1, count / kParentsPerThread));
        slices_.resize(static_cast<std::size_t>(threads));
        team_.forSlices(threads, threads, [&](int begin, int end, int) {
            for (int slice = begin; slice < end; ++slice) expandSlice(slice, threads, depth, slices_[slice]);
        });
        std::int64_t generated = 0;
        Finish finish;  // the best finish of this depth, from the first parent on a tie
        for (Slice& slice : slices_) {
            generated += slice.generated;
            if (slice.trimmed) truncated_ = true;
            if (slice.finish.value > finish.value ||
                (slice.finish.value == finish.value && slice.finish.parent < finish.parent))
                finish = slice.finish;
        }
        if (finish.value > best_.value) best_ = finish;
        return generated;
    }

    struct alignas(64) Slice {
        std::vector<Candidate> candidates;
        Finish finish;
        std::int64_t generated = 0;
        bool trimmed = false;
    };

    // A slice keeps at most this many candidates: past it, it keeps only its `width` best
    // distinct ones, which hold every candidate of the slice that the selection could keep.
    std::size_t trimAt() const { return std::max<std::size_t>(4096, 4 * static_cast<std::size_t>(width_)); }

    // Returns true when distinct positions were left out (merging equal ones leaves none out).
    bool trim(std::vector<Candidate>& candidates) const {
        bool cut = false;
        candidates.resize(static_cast<std::size_t>(
            bestDistinct(candidates.data(), candidates.data() + candidates.size(), cut) - candidates.data()));
        return cut;
    }

    // Works on locals and writes the slice once at the end: slices of different threads sit
    // side by side in memory, and writing them in the loop would bounce their cache lines.
    void expandSlice(int first, int stride, int depth, Slice& slice) const {
        std::vector<Candidate> candidates = std::move(slice.candidates);
        candidates.clear();
        Finish finish;
        std::int64_t generated = 0;
        bool trimmed = false;
        const std::size_t limit = trimAt();
        typename Board::MoveList moves;
        const int count = static_cast<int>(boards_.size());
        for (int parent = first; parent < count; parent += stride) {
            if (candidates.size() >= limit && trim(candidates)) trimmed = true;
            const Board board = Board::fromPacked(boards_[parent]);
            const int moveCount = board.listMoves(moves);
            generated += moveCount;
            for (int k = 0; k < moveCount; ++k) {
                Board child = board;
                child.play(moves[k]);
                const int value = values_[parent] + objective_.moveValue(moves[k].size);
                if (!child.hasMove()) {
                    const int total = value + objective_.endValue(child);
                    if (total > finish.value) finish = Finish{total, depth, parent, moves[k].at};
                    continue;
                }
                candidates.push_back(
                    Candidate{objective_.guide(child, value), child.hash(), value, Link(parent, moves[k].at)});
            }
        }
        slice.candidates = std::move(candidates);
        slice.finish = finish;
        slice.generated = generated;
        slice.trimmed = trimmed;
    }

    // Keeps the best way to each distinct position, then the `width` best positions, in an
    // order that depends on nothing but the positions (best first).
    void select() {
        std::size_t total = 0;
        for (const Slice& slice : slices_) total += slice.candidates.size();
        const std::size_t wanted = std::min(static_cast<std::size_t>(threads_), total / kCandidatesPerBucket);
        const int buckets = wanted >= 2 ? static_cast<int>(wanted) : 1;
        if (buckets == 1) {
            candidates_.clear();
            if (slices_.size() == 1)
                candidates_.swap(slices_[0].candidates);  // one thread: no copy
            else
                for (const Slice& slice : slices_)
                    candidates_.insert(candidates_.end(), slice.candidates.begin(), slice.candidates.end());
            bool cut = false;
            candidates_.resize(static_cast<std::size_t>(
                bestDistinct(candidates_.data(), candidates_.data() + total, cut) - candidates_.data()));
            if (cut) truncated_ = true;
            std::sort(candidates_.begin(), candidates_.end(), byGuide);
            // What is kept is at most a beam; the room the children took goes back before the
            // next depth generates its own.
            candidates_.shrink_to_fit();
        } else {
            selectInBuckets(buckets, total);
        }
    }

    static bool byGuide(const Candidate& a, const Candidate& b) {
        if (a.guide != b.guide) return a.guide > b.guide;
        return a.hash < b.hash;
    }
    static bool byHashThenBest(const Candidate& a, const Candidate& b) {
        if (a.hash != b.hash) return a.hash < b.hash;
        if (a.value != b.value) return a.value > b.value;
        return a.link.bits < b.link.bits;  // by parent, then by move
    }

    // Sorts [begin, end) by hash, keeps the best of each run of equal hashes, then the `width`
    // best of those at the front; returns the end of what is kept, and sets `cut` if that left
    // some out.
    Candidate* bestDistinct(Candidate* begin, Candidate* end, bool& cut) const {
        std::sort(begin, end, byHashThenBest);
        end = std::unique(begin, end, [](const Candidate& a, const Candidate& b) { return a.hash == b.hash; });
        if (end - begin > width_) {
            cut = true;
            std::nth_element(begin, begin + width_, end, byGuide);
            end = begin + width_;
        }
        return end;
    }

    // The same selection spread over the threads: the candidates are scattered into buckets
    // of hash ranges (equal positions share a bucket), each bucket keeps its own best, and the
    // best of those are kept. The positions kept are exactly those of one selection.
    void selectInBuckets(int buckets, std::size_t total) {
        auto bucketOf = [buckets](std::uint64_t hash) {
            return static_cast<int>(((hash >> 32) * static_cast<std::uint64_t>(buckets)) >> 32);
        };
        const int slices = static_cast<int>(slices_.size());
        std::vector<std::size_t> counts(static_cast<std::size_t>(slices * buckets), 0);
        team_.forSlices(slices, slices, [&](int begin, int end, int) {
            for (int t = begin; t < end; ++t)
                for (const Candidate& c : slices_[t].candidates) ++counts[t * buckets + bucketOf(c.hash)];
        });
        // Bucket b holds the candidates of slice 0, then slice 1, ...: the order of one thread.
        std::vector<std::size_t> offsets(counts.size()), bucketStart(static_cast<std::size_t>(buckets + 1), 0);
        std::size_t at = 0;
        for (int b = 0; b < buckets; ++b) {
            bucketStart[b] = at;
            for (int t = 0; t < slices; ++t) {
                offsets[t * buckets + b] = at;
                at += counts[t * buckets + b];
            }
        }
        bucketStart[buckets] = at;
        bucketed_.resize(total);
        team_.forSlices(slices, slices, [&](int begin, int end, int) {
            for (int t = begin; t < end; ++t)
                for (const Candidate& c : slices_[t].candidates)
                    bucketed_[offsets[t * buckets + bucketOf(c.hash)]++] = c;
        });
        // Each bucket keeps its `width` best distinct positions, sorted best first; the beam is
        // the `width` best of those, merged. All of the sorting happens in the threads.
        std::vector<std::size_t> kept(static_cast<std::size_t>(buckets));
        std::vector<char> cut(static_cast<std::size_t>(buckets), 0);
        team_.forSlices(buckets, buckets, [&](int begin, int end, int) {
            for (int b = begin; b < end; ++b) {
                Candidate* first = bucketed_.data() + bucketStart[b];
                bool bucketCut = false;
                Candidate* last = bestDistinct(first, bucketed_.data() + bucketStart[b + 1], bucketCut);
                cut[b] = bucketCut;
                std::sort(first, last, byGuide);
                kept[b] = static_cast<std::size_t>(last - first);
            }
        });
        std::vector<std::pair<const Candidate*, const Candidate*>> runs;
        std::size_t distinct = 0;
        for (int b = 0; b < buckets; ++b) {
            const Candidate* first = bucketed_.data() + bucketStart[b];
            if (kept[b] > 0) runs.emplace_back(first, first + kept[b]);
            distinct += kept[b];
            if (cut[b]) truncated_ = true;
        }
        if (distinct > static_cast<std::size_t>(width_)) truncated_ = true;
        mergeBest(runs, std::min(distinct, static_cast<std::size_t>(width_)));
    }

    // Takes the `count` best of sorted runs into candidates_, best first: a heap of the runs'
    // heads, so the cost is that of the beam, not of everything the buckets kept.
    void mergeBest(std::vector<std::pair<const Candidate*, const Candidate*>>& runs, std::size_t count) {
        auto worseHead = [](const std::pair<const Candidate*, const Candidate*>& a,
                            const std::pair<const Candidate*, const Candidate*>& b) {
            return byGuide(*b.first, *a.first);
        };
        candidates_.clear();
        candidates_.reserve(count);
        std::make_heap(runs.begin(), runs.end(), worseHead);
        while (candidates_.size() < count) {
            std::pop_heap(runs.begin(), runs.end(), worseHead);
            auto& run = runs.back();
            candidates_.push_back(*run.first++);
            if (run.first == run.second)
                runs.pop_back();
            else
                std::push_heap(runs.begin(), runs.end(), worseHead);
        }
    }

    // Rebuilds the boards of the chosen candidates as the next beam.
    void advance() {
        const int count = static_cast<int>(candidates_.size());
        nextBoards_.resize(static_cast<std::size_t>(count));
        nextValues_.resize(static_cast<std::size_t>(count));
        std::vector<Link>& trail = trails_.emplace_back(static_cast<std::size_t>(count));
        const int threads = std::min(threads_, std::max(1, count / (kParentsPerThread * 8)));
        team_.forSlices(count, threads, [&](int begin, int end, int) {
            for (int k = begin; k < end; ++k) {
                const Candidate& c = candidates_[k];
                Board board = Board::fromPacked(boards_[c.link.parent()]);
                board.pressAt(c.link.at());
                nextBoards_[k] = board.packed();
                nextValues_[k] = c.value;
                trail[k] = c.link;
            }
        });
        boards_.swap(nextBoards_);
        values_.swap(nextValues_);
    }

    // The moves of a finished line, followed back through the trails.
    SearchLine lineTo(const Finish& finish) const {
        SearchLine line;
        line.value = finish.value;
        if (finish.parent < 0) return line;
        line.moves.push_back(finish.at);
        int node = finish.parent;
        for (int depth = finish.depth; depth > 0; --depth) {
            const Link& trail = trails_[depth][node];
            line.moves.push_back(trail.at());
            node = trail.parent();
        }
        std::reverse(line.moves.begin(), line.moves.end());
        return line;
    }

    const SolveObjective<Board>& objective_;
    int width_;
    int threads_;
    WorkerTeam& team_;
    std::vector<typename Board::Packed> boards_, nextBoards_;  // the beam, packed: a beam is wide
    std::vector<int> values_, nextValues_;
    std::vector<std::vector<Link>> trails_;  // trails_[d][i]: how beam position i of depth d was reached
    std::vector<Candidate> candidates_, bucketed_;
    std::vector<Slice> slices_;
    Finish best_;
    bool truncated_ = false;

public:
    // True when some position was left out of a beam: a wider beam might do better. When it
    // is false the search was exhaustive (up to merged equal positions).
    bool truncated() const { return truncated_; }
};

}  // namespace

template <class Board>
SearchLine beamSearch(const Board& start, const SolveObjective<Board>& objective, int width, int threads,
                      SearchBudget& budget) {
    WorkerTeam team(threads);
    Beam<Board> beam(objective, width, team);
    return beam.run(start, budget);
}

template <class Board>
SearchLine iteratedBeamSearch(const Board& start, const SolveObjective<Board>& objective, int threads,
                              SearchBudget& budget) {
    SearchLine best;
    std::int64_t width = 8;
    WorkerTeam team(threads);
    auto runBeam = [&](std::int64_t beamWidth) {
        Beam<Board> beam(objective, static_cast<int>(beamWidth), team);
        SearchLine line = beam.run(start, budget);
        if (line.betterThan(best)) best = std::move(line);
        return beam.truncated();
    };
    for (;;) {
        const std::int64_t before = budget.used();
        const auto started = std::chrono::steady_clock::now();
        const bool truncated = runBeam(width);
        if (!truncated || budget.exhausted() || best.value >= objective.ceiling(start) || width >= kWidestBeam) break;
        // A beam's cost grows with its width. Double the width while the budget holds three
        // more beams like the last; then size the next beam to what is left, and go on while
        // what is left still holds a beam as wide as the last.
        const double cost = std::max<double>(1.0, static_cast<double>(budget.used() - before));
        const double seconds =
            std::max(1e-6, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        double share = 1e300;  // how many beams like the last one the budget still holds
        if (budget.limitedByEffort()) share = std::min(share, static_cast<double>(budget.remaining()) / cost);
        if (budget.limitedByTime()) share = std::min(share, budget.secondsLeft() / seconds);
        if (share >= 3) {
            width *= 2;
            continue;
        }
        const auto sized =
            static_cast<std::int64_t>(std::min<double>(kWidestBeam, 0.95 * share * static_cast<double>(width)));
        if (sized < width) break;
        width = sized;
    }
    return best;
}

template SearchLine beamSearch(const BasicBoardRules<10, 10, kRulesGravity>&,
                               const SolveObjective<BasicBoardRules<10, 10, kRulesGravity>>&, int, int, SearchBudget&);
template SearchLine beamSearch(const BasicBoardRules<15, 15, kRulesGravity>&,
                               const SolveObjective<BasicBoardRules<15, 15, kRulesGravity>>&, int, int, SearchBudget&);
template SearchLine iteratedBeamSearch(const BasicBoardRules<10, 10, kRulesGravity>&,
                                       const SolveObjective<BasicBoardRules<10, 10, kRulesGravity>>&, int,
                                       SearchBudget&);
template SearchLine iteratedBeamSearch(const BasicBoardRules<15, 15, kRulesGravity>&,
                                       const SolveObjective<BasicBoardRules<15, 15, kRulesGravity>>&, int,
                                       SearchBudget&);
#if defined(LUMEN_RULES_BMI2)
// The daily board is also searched on the portable board, to show that a build for any machine
// finds the same line (rules/DailyBoard.h).
template SearchLine iteratedBeamSearch(const PortableBoardRules&, const SolveObjective<PortableBoardRules>&, int,
                                       SearchBudget&);
#endif

}  // namespace rules
