#include "rules/ClassicSet.h"

#include "rules/RolloutPolicy.h"

namespace rules {

std::vector<ClassicBoard> classicBoardSet(std::uint64_t seed, int count, int colours) {
    SearchRandom random(seed);
    std::vector<ClassicBoard> boards;
    for (int n = 0; n < count; ++n) {
        int cells[ClassicBoard::kCells];
        for (int& cell : cells) cell = static_cast<int>(random.below(static_cast<std::uint32_t>(colours)));
        ClassicBoard board;
        board.setCells(cells);
        boards.push_back(board);
    }
    return boards;
}

}  // namespace rules
