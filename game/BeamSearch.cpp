#include "game/BeamSearch.h"

#include "game/ParallelFor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lumen::game {
namespace {

// A child position, kept small: the board itself is rebuilt only for the survivors.
struct Candidate {
    double guide;
    std::uint64_t hash;
    std::int32_t parent;
    std::int32_t value;
    std::uint16_t at;
};

// How a beam position was reached: its parent in the previous beam and the move played.
struct Trail {
    std::int32_t parent;
    std::uint16_t at;
};

// A finished line: its final value and its last move from a parent at some depth.
struct Finish {
    int value = -1;
    int depth = 0;
    std::int32_t parent = -1;
    std::uint16_t at = 0;
};

// Expansions below this many parents per thread are not worth starting threads for.
constexpr int kParentsPerThread = 32;

template <class Board>
class Beam {
public:
    Beam(const SolveObjective<Board>& objective, int width, int threads)
        : objective_(objective), width_(std::max(1, width)), threads_(std::max(1, threads)) {}

    SearchLine run(const Board& start, SearchBudget& budget) {
        boards_.assign(1, start);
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
    // Generates every child of the beam into candidates_, slice by slice; returns the number
    // of positions generated.
    std::int64_t expand(int depth) {
        const int count = static_cast<int>(boards_.size());
        const int threads = std::min(threads_, std::max(1, count / kParentsPerThread));
        slices_.resize(static_cast<std::size_t>(threads));
        parallelFor(count, threads, [&](int begin, int end, int slice) { expandSlice(begin, end, depth, slices_[slice]); });
        candidates_.clear();
        std::int64_t generated = 0;
        for (Slice& slice : slices_) {
            candidates_.insert(candidates_.end(), slice.candidates.begin(), slice.candidates.end());
            generated += slice.generated;
            if (slice.finish.value > best_.value) best_ = slice.finish;
        }
        return generated;
    }

    struct Slice {
        std::vector<Candidate> candidates;
        Finish finish;
        std::int64_t generated = 0;
    };

    void expandSlice(int begin, int end, int depth, Slice& slice) const {
        slice.candidates.clear();
        slice.finish = Finish{};
        slice.generated = 0;
        typename Board::MoveList moves;
        for (int parent = begin; parent < end; ++parent) {
            const Board& board = boards_[parent];
            const int count = board.listMoves(moves);
            slice.generated += count;
            for (int k = 0; k < count; ++k) {
                Board child = board;
                child.play(moves[k]);
                const int value = values_[parent] + objective_.moveValue(moves[k].size);
                if (!child.hasMove()) {
                    const int total = value + objective_.endValue(child);
                    if (total > slice.finish.value) slice.finish = Finish{total, depth, parent, moves[k].at};
                    continue;
                }
                slice.candidates.push_back(
                    Candidate{objective_.guide(child, value), child.hash(), parent, value, moves[k].at});
            }
        }
    }

    // Keeps the best way to each distinct position, then the `width` best positions.
    void select() {
        std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
            if (a.hash != b.hash) return a.hash < b.hash;
            if (a.value != b.value) return a.value > b.value;
            if (a.parent != b.parent) return a.parent < b.parent;
            return a.at < b.at;
        });
        candidates_.erase(std::unique(candidates_.begin(), candidates_.end(),
                                      [](const Candidate& a, const Candidate& b) { return a.hash == b.hash; }),
                          candidates_.end());
        if (static_cast<int>(candidates_.size()) > width_) {
            truncated_ = true;
            std::nth_element(candidates_.begin(), candidates_.begin() + width_, candidates_.end(),
                             [](const Candidate& a, const Candidate& b) {
                                 if (a.guide != b.guide) return a.guide > b.guide;
                                 return a.hash < b.hash;
                             });
            candidates_.resize(static_cast<std::size_t>(width_));
        }
    }

    // Rebuilds the boards of the chosen candidates as the next beam.
    void advance() {
        const int count = static_cast<int>(candidates_.size());
        nextBoards_.resize(static_cast<std::size_t>(count));
        nextValues_.resize(static_cast<std::size_t>(count));
        std::vector<Trail>& trail = trails_.emplace_back(static_cast<std::size_t>(count));
        const int threads = std::min(threads_, std::max(1, count / (kParentsPerThread * 8)));
        parallelFor(count, threads, [&](int begin, int end, int) {
            for (int k = begin; k < end; ++k) {
                const Candidate& c = candidates_[k];
                nextBoards_[k] = boards_[c.parent];
                nextBoards_[k].pressAt(c.at);
                nextValues_[k] = c.value;
                trail[k] = Trail{c.parent, c.at};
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
            const Trail& trail = trails_[depth][node];
            line.moves.push_back(trail.at);
            node = trail.parent;
        }
        std::reverse(line.moves.begin(), line.moves.end());
        return line;
    }

    const SolveObjective<Board>& objective_;
    int width_;
    int threads_;
    std::vector<Board> boards_, nextBoards_;
    std::vector<int> values_, nextValues_;
    std::vector<std::vector<Trail>> trails_;  // trails_[d][i]: how beam position i of depth d was reached
    std::vector<Candidate> candidates_;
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
    Beam<Board> beam(objective, width, threads);
    return beam.run(start, budget);
}

template <class Board>
SearchLine iteratedBeamSearch(const Board& start, const SolveObjective<Board>& objective, int threads,
                              SearchBudget& budget) {
    constexpr std::int64_t kWidestBeam = 1 << 22;
    SearchLine best;
    std::int64_t width = 8;
    auto runBeam = [&](std::int64_t beamWidth) {
        Beam<Board> beam(objective, static_cast<int>(beamWidth), threads);
        SearchLine line = beam.run(start, budget);
        if (line.betterThan(best)) best = std::move(line);
        return beam.truncated();
    };
    for (;;) {
        const std::int64_t before = budget.used();
        const bool truncated = runBeam(width);
        if (!truncated || budget.exhausted() || best.value >= objective.ceiling(start) || width >= kWidestBeam) break;
        const std::int64_t cost = std::max<std::int64_t>(1, budget.used() - before);
        // Next width: double, unless that would overrun; then one last beam sized to what is left.
        const std::int64_t remaining = budget.remaining();
        if (!budget.limitedByEffort() || remaining >= 3 * cost) {
            width *= 2;
            continue;
        }
        const std::int64_t lastWidth = std::min(kWidestBeam, remaining / cost * width + remaining % cost * width / cost);
        if (lastWidth > width) runBeam(lastWidth);
        break;
    }
    return best;
}

template SearchLine beamSearch(const BasicBoardRules<10, 10>&, const SolveObjective<BasicBoardRules<10, 10>>&, int,
                               int, SearchBudget&);
template SearchLine beamSearch(const BasicBoardRules<15, 15>&, const SolveObjective<BasicBoardRules<15, 15>>&, int,
                               int, SearchBudget&);
template SearchLine iteratedBeamSearch(const BasicBoardRules<10, 10>&, const SolveObjective<BasicBoardRules<10, 10>>&,
                                       int, SearchBudget&);
template SearchLine iteratedBeamSearch(const BasicBoardRules<15, 15>&, const SolveObjective<BasicBoardRules<15, 15>>&,
                                       int, SearchBudget&);

}  // namespace lumen::game
