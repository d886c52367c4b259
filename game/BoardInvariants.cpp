#include "game/BoardInvariants.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/SceneObject.h"
#include "game/BaseBead.h"
#include "game/BeadMgr.h"
#include "game/BoardRecords.h"
#include "rules/BoardRules.h"
#include "rules/DailyBoard.h"
#include "rules/DailyDate.h"
#include "game/ClsData.h"
#include "game/Colors.h"

namespace game::boardcheck {

namespace {

constexpr float kTolerance = 0.01f;
constexpr float kParked = 1500.0f;  // where a removed piece waits, off the board

std::string at(int col, int row) { return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")"; }
std::string piece(int i) { return "piece " + std::to_string(i); }
std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(v));
    return text;
}
std::string point(engine::Vec2 p) { return "(" + number(p.x) + ", " + number(p.y) + ")"; }

bool near(float a, float b) { return std::fabs(a - b) <= kTolerance; }
bool near(engine::Vec2 a, engine::Vec2 b) { return near(a.x, b.x) && near(a.y, b.y); }

bool atRest(const BaseBead& bead) {
    return !bead.isRoutineRunning("moveRoutine") && !bead.isRoutineRunning("scaleRoutine") &&
           !bead.isRoutineRunning("matchRoutine");
}

engine::Vec2 sizeOf(const BaseBead& bead) { return bead.object().localScale().xy(); }

std::string columnText(const std::vector<int>& layout, int col, int rows) {
    std::string digits;
    for (int row = 0; row < rows; ++row)
        digits += static_cast<char>('0' + layout[static_cast<size_t>(col * rows + row)]);
    return digits;
}

bool columnAllEmpty(const std::vector<int>& layout, int col, int rows) {
    for (int row = 0; row < rows; ++row)
        if (layout[static_cast<size_t>(col * rows + row)] != kEmptyCell) return false;
    return true;
}

std::string digitsOf(const std::vector<int>& layout) {
    std::string digits;
    for (int v : layout) digits += static_cast<char>('0' + (v >= 0 && v <= 9 ? v : 9));
    return digits;
}

}  // namespace

std::vector<Violation> BoardWatch::checkScores() {
    using D = ClsData;
    std::vector<Violation> out;
    const std::pair<const char*, long long> fields[] = {
        {"G_CurrScore", D::G_CurrScore},
        {"G_CurrBeadClearCount", D::G_CurrBeadClearCount},
        {"G_HCurrScore", D::G_HCurrScore},
        {"G_HCurrBeadClearCount", D::G_HCurrBeadClearCount},
        {"G_EndlessCurrScore", D::G_EndlessCurrScore},
        {"G_EndlessHCurrScore", D::G_EndlessHCurrScore},
        {"G_TotScore", D::G_TotScore},
        {"G_TotBeadClearCount", D::G_TotBeadClearCount},
    };
    for (const auto& [name, value] : fields)
        if (value < 0) out.push_back({"score-not-negative", std::string(name) + " is " + std::to_string(value)});
    return out;
}

std::vector<Violation> BoardWatch::check(const BeadMgr& board, const Context& context) {
    std::vector<Violation> out = checkScores();
    followsLastCheck_ = context.frame == lastFrame_ + 1;
    lastFrame_ = context.frame;
    if (!board.piecesCreated()) return out;
    const int cols = board.cols, rows = board.rows, n = cols * rows;
    if (board.BaseBeadList.size() != static_cast<size_t>(n) || board.BeadPosList.size() != static_cast<size_t>(n)) {
        out.push_back({"board-size", "the board has " + std::to_string(board.BaseBeadList.size()) + " pieces and " +
                                         std::to_string(board.BeadPosList.size()) + " cells for " + std::to_string(n)});
        return out;
    }

    // Cells: each non-empty cell names one live, coloured piece that knows its own number.
    std::vector<int> layout(static_cast<size_t>(n), kEmptyCell);
    std::vector<int> cellOf(static_cast<size_t>(n), -1);  // by piece: the cell index that holds it
    bool cellsValid = true;
    // The pieces get their colours and numbers from the first game start.
    const bool started = !board.BeadTurnList.empty();
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            const int i = col * rows + row;
            const BeadPosData& c = board.cell(col, row);
            if (c.state == BeadPosData::EMPTY) continue;
            if (c.state == BeadPosData::NOTMATCH) out.push_back({"cell-state-valid", at(col, row) + " is NOTMATCH"});
            if (c.idx < 0 || c.idx >= n || board.BaseBeadList[static_cast<size_t>(c.idx)] == nullptr) {
                out.push_back(
                    {"cell-names-live-piece", at(col, row) + " is not empty but names piece " + std::to_string(c.idx)});
                cellsValid = false;
                continue;
            }
            const BaseBead& bead = *board.BaseBeadList[static_cast<size_t>(c.idx)];
            if (started && (bead.mData.coloridx < 0 || bead.mData.coloridx >= kEmptyCell)) {
                out.push_back({"cell-names-live-piece", at(col, row) + " holds " + piece(c.idx) +
                                                            ", which has no colour (" +
                                                            std::to_string(bead.mData.coloridx) + ")"});
                cellsValid = false;
            }
            if (started && bead.mData.idx != c.idx)
                out.push_back({"piece-knows-its-number", piece(c.idx) + " in " + at(col, row) + " answers to number " +
                                                             std::to_string(bead.mData.idx)});
            int& owner = cellOf[static_cast<size_t>(c.idx)];
            if (owner >= 0) {
                out.push_back({"piece-in-one-cell",
                               piece(c.idx) + " stands in " + at(owner / rows, owner % rows) + " and " + at(col, row)});
                cellsValid = false;
            } else {
                owner = i;
            }
            layout[static_cast<size_t>(i)] = bead.mData.coloridx < 0 ? kEmptyCell : bead.mData.coloridx;
            if (!context.pressPending && (c.state != BeadPosData::IDLE || c.matchflag))
                out.push_back({"search-marks-cleared", at(col, row) + " keeps state " + std::to_string(c.state) +
                                                           (c.matchflag ? " and its match flag" : "") +
                                                           " with no press pending"});
        }
    }
    // An empty cell never names a piece that stands elsewhere: a look-up by piece would find it.
    for (int i = 0; i < n; ++i) {
        const BeadPosData& c = board.BeadPosList[static_cast<size_t>(i)];
        if (c.state != BeadPosData::EMPTY || c.idx < 0 || c.idx >= n) continue;
        const int owner = cellOf[static_cast<size_t>(c.idx)];
        if (owner >= 0 && owner != i)
            out.push_back({"empty-cell-names-no-piece-in-play", at(i / rows, i % rows) + " is empty but names " +
                                                                    piece(c.idx) + ", which stands in " +
                                                                    at(owner / rows, owner % rows)});
    }

    // Pieces in play at rest stand on their cell's home at their cell's size.
    std::vector<bool> inPlay(static_cast<size_t>(n), false);
    for (int k = 0; k < n; ++k) {
        const int owner = cellOf[static_cast<size_t>(k)];
        if (owner < 0) continue;
        inPlay[static_cast<size_t>(k)] = true;
        const BaseBead& bead = *board.BaseBeadList[static_cast<size_t>(k)];
        if (!atRest(bead)) continue;
        const int col = owner / rows, row = owner % rows;
        const BeadPosData& c = board.cell(col, row);
        const engine::Vec2 home = board.homePosition(col, row);
        if (!near(bead._LocalPosition(), home))
            out.push_back({"piece-at-rest-at-home", piece(k) + " of " + at(col, row) + " rests at " +
                                                        point(bead._LocalPosition()) + ", its home is " + point(home)});
        const bool highlighted = c.state == BeadPosData::SELECT || c.matchflag;
        const engine::Vec2 want = highlighted ? BaseBead::selectedbeadScale : BaseBead::beadScale;
        if (!near(sizeOf(bead), want))
            out.push_back({"piece-at-rest-full-size", piece(k) + " of " + at(col, row) + " rests at size " +
                                                          point(sizeOf(bead)) + ", not " + point(want)});
    }

    constexpr long long kShrinkFrames = 20;  // 0.3 s at 60 frames a second, with a margin
    if (ClsData::G_Autoflag) autoEndFrame_ = context.frame;
    const bool autoShrinksRunning = autoEndFrame_ >= 0 && context.frame - autoEndFrame_ <= kShrinkFrames;
    if (!ClsData::G_Autoflag) {
        if (started && !autoShrinksRunning) checkHiddenPieces(board, inPlay, out);
        if (cellsValid) {
            checkStart(board, out);
            checkMove(board, out);
            checkLedger(board, layout, out);
        }
    }

    if (cellsValid)
        lastLayout_ = layout;
    else
        lastLayout_.clear();
    lastTurns_ = board.BeadTurnList.size();
    lastStart_ = board.BeadTurnList.empty() ? std::vector<int>{} : board.BeadTurnList.front().turncoloridx;
    lastScale_.assign(static_cast<size_t>(n), 0.0f);
    for (int k = 0; k < n; ++k) {
        const BaseBead* bead = board.BaseBeadList[static_cast<size_t>(k)];
        if (bead != nullptr) lastScale_[static_cast<size_t>(k)] = std::fmax(sizeOf(*bead).x, sizeOf(*bead).y);
    }
    return out;
}

// A hidden piece is nothing the player can see or touch: it never grows, it is at size 0 once
// at rest, and a removed one (it keeps its colour) shrinks off the board.
void BoardWatch::checkHiddenPieces(const BeadMgr& board, const std::vector<bool>& inPlay,
                                   std::vector<Violation>& out) const {
    const int n = board.cols * board.rows;
    for (int k = 0; k < n; ++k) {
        if (inPlay[static_cast<size_t>(k)]) continue;
        const BaseBead* bead = board.BaseBeadList[static_cast<size_t>(k)];
        if (bead == nullptr) continue;
        const engine::Vec2 size = sizeOf(*bead);
        const float largest = std::fmax(size.x, size.y);
        if (followsLastCheck_ && lastScale_.size() == static_cast<size_t>(n) &&
            largest > lastScale_[static_cast<size_t>(k)] + 1e-4f)
            out.push_back({"hidden-piece-never-grows", piece(k) + " is on no cell but grows from size " +
                                                           number(lastScale_[static_cast<size_t>(k)]) + " to " +
                                                           number(largest)});
        if (atRest(*bead) && largest > kTolerance)
            out.push_back({"hidden-piece-invisible", piece(k) + " is on no cell but rests at size " + point(size)});
        if (bead->mData.coloridx >= 0 && largest > kTolerance && !near(bead->_LocalPosition(), {kParked, kParked}))
            out.push_back({"removed-piece-parked", piece(k) + " was removed but stands at " +
                                                       point(bead->_LocalPosition()) +
                                                       (atRest(*bead) ? "" : " (still animating)")});
    }
}

// A new start record begins a game: in a stage mode with its stage's layout, and only in play.
// The mode and stage are judged while the game they started stands; a board already reset in the
// frame of its start (a cloud load that returns to the menu as the start runs) shows the screen
// that followed it, not the one the start belonged to.
void BoardWatch::checkStart(const BeadMgr& board, std::vector<Violation>& out) const {
    if (board.BeadTurnList.empty() || !board.inPlay()) return;
    const std::vector<int>& start = board.BeadTurnList.front().turncoloridx;
    if (start == lastStart_) return;
    const int mode = ClsData::G_GameMode;
    if (mode == gamemode::kEndless) return;
    if (mode == gamemode::kDaily) {
        const std::string digits = digitsOf(start), day = rules::dailyBoardPortable(ClsData::G_DailyDay).digits;
        if (digits != day)
            out.push_back({"start-matches-daily", "the daily board of " + rules::dayText(ClsData::G_DailyDay) +
                                                      " started with " + digits + ", its layout is " + day});
        return;
    }
    if (!gamemode::isStageSet(mode)) {
        out.push_back({"game-starts-in-play", "a game started in mode " + std::to_string(mode)});
        return;
    }
    const auto record = game::boardrecords::stage(mode, ClsData::G_CurrStage);
    const std::string digits = digitsOf(start);
    if (!record || !record->beaddata || *record->beaddata != digits)
        out.push_back({"start-matches-stage", "stage " + std::to_string(ClsData::G_CurrStage) + " of set " +
                                                  gamemode::setLetter(mode) + " started with " + digits +
                                                  ", its layout is " +
                                                  (record && record->beaddata ? *record->beaddata : "undefined")});
}

// A move adds one record: the layout the rules give for the logged press on the board before it.
void BoardWatch::checkMove(const BeadMgr& board, std::vector<Violation>& out) const {
    const auto& turns = board.BeadTurnList;
    if (!followsLastCheck_ || turns.size() < 2 || turns.size() != lastTurns_ + 1 ||
        turns.front().turncoloridx != lastStart_)
        return;
    if (board.cols != rules::PortableBoardRules::kCols || board.rows != rules::PortableBoardRules::kRows) return;
    if (lastLayout_.size() != static_cast<size_t>(board.cols * board.rows) || board.BeadLogData.empty()) return;
    int col = -1, row = -1;
    if (std::sscanf(board.BeadLogData.back().c_str(), "Move(Selcol:%d, Selrow:%d)", &col, &row) != 2) {
        out.push_back(
            {"move-follows-rules", "a move was recorded but the log ends with '" + board.BeadLogData.back() + "'"});
        return;
    }
    rules::PortableBoardRules rules;
    if (!rules.setCells(lastLayout_.data())) return;
    const std::string before = rules.toDigits();
    const int removed = rules::PortableBoardRules::inside(col, row) ? rules.press(col, row) : 0;
    const BeadTurnData& record = turns.back();
    const std::string recorded = digitsOf(record.turncoloridx);
    if (removed < 2 || removed != record.beadcount || rules::groupScore(removed) != record.score ||
        rules.toDigits() != recorded)
        out.push_back({"move-follows-rules", "the press on " + at(col, row) + " of " + before + " removed " +
                                                 std::to_string(record.beadcount) + " beads for " +
                                                 std::to_string(record.score) + " points leaving " + recorded +
                                                 "; the rules remove " + std::to_string(removed) + " leaving " +
                                                 rules.toDigits()});
}

// Between moves the grid is the last record's layout (in endless, columns the record left empty
// may be refilled) and the scores are the records' sums. Only a board reset to its pieces' own
// cells, waiting for a start, may differ from the records of the game before.
void BoardWatch::checkLedger(const BeadMgr& board, const std::vector<int>& layout, std::vector<Violation>& out) const {
    const auto& turns = board.BeadTurnList;
    if (turns.empty()) return;
    const int cols = board.cols, rows = board.rows, n = cols * rows;
    const std::vector<int>& last = turns.back().turncoloridx;
    if (last.size() != static_cast<size_t>(n)) {
        out.push_back({"board-matches-last-move", "the last record holds " + std::to_string(last.size()) + " cells"});
        return;
    }
    const int mode = ClsData::G_GameMode;
    int differing = -1;
    for (int col = 0; col < cols && differing < 0; ++col)
        if (columnText(layout, col, rows) != columnText(last, col, rows) &&
            !(mode == gamemode::kEndless && columnAllEmpty(last, col, rows)))
            differing = col;
    // A board reset waits for its start: the records are still those of the game before.
    const bool reset = !board.inPlay();
    // Endless boards are random and full, and every removal packs them: nothing floats in play.
    if (mode == gamemode::kEndless && !reset) {
        for (int col = 0; col < cols; ++col)
            for (int row = 1; row < rows; ++row)
                if (layout[static_cast<size_t>(col * rows + row)] != kEmptyCell &&
                    layout[static_cast<size_t>(col * rows + row - 1)] == kEmptyCell)
                    out.push_back({"no-floating-bead", "the bead of " + at(col, row) + " floats over an empty cell"});
    }
    if (differing >= 0) {
        if (!reset)
            out.push_back({"board-matches-last-move",
                           "column " + std::to_string(differing) + " holds " + columnText(layout, differing, rows) +
                               " but the last move left " + columnText(last, differing, rows)});
        return;
    }
    if (reset) return;  // the scores of the next game are set by its start

    long long points = 0, beads = 0;
    for (const BeadTurnData& t : turns) points += t.score, beads += t.beadcount;
    if (mode == gamemode::kStageS || mode == gamemode::kStageB || mode == gamemode::kEndless ||
        mode == gamemode::kDaily) {
        const long long score = mode == gamemode::kEndless ? ClsData::G_EndlessCurrScore : ClsData::G_CurrScore;
        if (score != points || ClsData::G_CurrBeadClearCount != beads)
            out.push_back({"score-matches-moves",
                           std::string(mode == gamemode::kEndless ? "G_EndlessCurrScore" : "G_CurrScore") + " " +
                               std::to_string(score) + " and " + std::to_string(ClsData::G_CurrBeadClearCount) +
                               " beads, the moves made " + std::to_string(points) + " and " + std::to_string(beads)});
    }
}

}  // namespace game::boardcheck
