#include "rules/DailyBoard.h"

#include "rules/BeamSearch.h"
#include "rules/BoardRules.h"
#include "rules/DailyDate.h"
#include "rules/RolloutPolicy.h"
#include "rules/SearchBudget.h"
#include "rules/StageLayouts.h"

#include <algorithm>
#include <vector>

namespace rules {
namespace {

constexpr std::uint64_t kDailySalt = 0x4C756D656E446179ull;  // "LumenDay"

constexpr Shape kDailyShapes[] = {Shape::Holes,   Shape::Skyline,   Shape::Pyramid, Shape::Valley, Shape::Stairs,
                                  Shape::Diamond, Shape::Frame,     Shape::Heart,   Shape::Towers, Shape::Checker,
                                  Shape::Cross,   Shape::Hourglass, Shape::Arch};

int roundDown(int value, int step) { return value / step * step; }
int roundUp(int value, int step) { return (value + step - 1) / step * step; }

// Shape, fill and colours by whole-number draws: a full board on three days in five, a shaped
// one otherwise; four or five colours.
Layout drawDailyLayout(SearchRandom& random) {
    const int colours = 4 + static_cast<int>(random.below(2));
    Shape shape = Shape::Full;
    if (random.below(5) >= 3) shape = kDailyShapes[random.below(static_cast<std::uint32_t>(std::size(kDailyShapes)))];
    const std::uint32_t draw = random.below(100);
    const Fill fill = draw < 20   ? Fill::Clustered
                      : draw < 85 ? Fill::Uniform
                      : draw < 90 ? Fill::MirrorLeftRight
                      : draw < 95 ? Fill::PointSymmetric
                                  : Fill::MirrorSwapped;
    return makeLayout(shape, fill, colours, random);
}

template <class Board>
int randomGameScore(const Board& start, SearchRandom& random) {
    Board board = start;
    typename Board::MoveList moves;
    int score = 0;
    for (int count; (count = board.listMoves(moves)) > 0;) {
        const auto& move = moves[random.below(static_cast<std::uint32_t>(count))];
        score += groupScore(move.size);
        board.play(move);
    }
    return score;
}

// Targets from the solver's best and the sorted scores of single random games: three stars
// above every one of them and at 85% of the solver's best at least, never above that best; two
// stars where the best of eight random games lands about two times in three; one star at the
// median single game.
std::array<int, 3> targetsFor(int best, const std::vector<int>& sortedGames) {
    const int step = kDailyTargetStep;
    const int top = roundDown(best, step);
    const int three = std::min(top, std::max(roundUp(sortedGames.back() + 1, step), roundUp(best / 20 * 17, step)));
    const int two = std::min(three, roundUp(sortedGames[sortedGames.size() * 7 / 8], step));
    const int one = std::min(two, std::max(step, roundDown(sortedGames[sortedGames.size() / 2], step)));
    return {one, two, three};
}

template <class Board>
DailyBoard makeDailyBoard(std::int64_t day) {
    SearchRandom random(kDailySalt ^ static_cast<std::uint64_t>(day));
    DailyBoard daily;
    daily.day = day;
    std::optional<Board> board;
    // A board without a move is drawn again (the layouts keep every colour twice, so in practice
    // the first draw holds a move).
    do {
        const Layout layout = drawDailyLayout(random);
        daily.digits = layout.digits;
        board = Board::fromDigits(layout.digits);
    } while (!board->hasMove());
    for (int colour = 0; colour < kColourLimit; ++colour)
        if (board->colourCount(colour) > 0) ++daily.colours;

    SearchBudget budget(kDailySolverEffort, 0);
    const SearchLine line = iteratedBeamSearch(*board, SolveObjective<Board>{SolveGoal::Score}, 1, budget);
    daily.solverScore = line.value;

    std::vector<int> games;
    games.reserve(kDailyRandomGames);
    for (int game = 0; game < kDailyRandomGames; ++game) games.push_back(randomGameScore(*board, random));
    std::sort(games.begin(), games.end());
    daily.targets = targetsFor(daily.solverScore, games);
    return daily;
}

}  // namespace

DailyBoard dailyBoard(std::int64_t day) { return makeDailyBoard<BoardRules>(day); }

DailyBoard dailyBoardPortable(std::int64_t day) { return makeDailyBoard<PortableBoardRules>(day); }

std::string dailyBoardText(const DailyBoard& board) {
    return dayText(board.day) + " " + board.digits + " " + std::to_string(board.targets[0]) + " " +
           std::to_string(board.targets[1]) + " " + std::to_string(board.targets[2]);
}

}  // namespace rules
