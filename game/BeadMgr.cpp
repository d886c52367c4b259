// The board grid, the press and its group search, the release with removal and scoring, and the
// fall and the close to the left.
#include "game/BeadMgr.h"

#include <cstdio>
#include <string>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "game/BoardHooks.h"
#include "game/ClsData.h"
#include "game/Colors.h"

namespace {

// "Bead" + bead number, column and row, each with at least two digits: Bead070007.
std::string pieceName(int i, int col, int row) {
    char text[48];
    std::snprintf(text, sizeof text, "Bead%02d%02d%02d", i, col, row);
    return text;
}

}  // namespace

void BeadMgr::awake() { registerInstance(this); }

void BeadMgr::start() {
    if (instance != this) return;
    const size_t cells = static_cast<size_t>(cols * rows);
    BaseBeadList.assign(cells, nullptr);
    BeadPosList.assign(cells, BeadPosData{});
    coloridx.assign(cells, kEmptyCell);
    BeadPerScore.assign(cells + 1, 0);
    CalBeadPerScore();
    CreateBlock();
}

engine::Vec2 BeadMgr::homePosition(int col, int row) const {
    return {static_cast<float>(x_base + x_width * col), static_cast<float>(y_base + y_height * row)};
}

int BeadMgr::cellColour(int col, int row) const {
    const BeadPosData& c = cell(col, row);
    if (c.state == BeadPosData::EMPTY) return kEmptyCell;
    const int colour = BaseBeadList[static_cast<size_t>(c.idx)]->mData.coloridx;
    return colour < 0 ? kEmptyCell : colour;
}

std::vector<int> BeadMgr::currentLayout() const {
    std::vector<int> layout(static_cast<size_t>(cols * rows), kEmptyCell);
    if (BeadPosList.size() != layout.size()) return layout;
    for (int col = 0; col < cols; ++col)
        for (int row = 0; row < rows; ++row) layout[static_cast<size_t>(col * rows + row)] = cellColour(col, row);
    return layout;
}

std::vector<std::uint8_t> BeadMgr::lineOfPlay() const {
    std::vector<std::uint8_t> line;
    for (const BeadTurnData& turn : BeadTurnList)
        if (turn.pressed >= 0) line.push_back(static_cast<std::uint8_t>(turn.pressed));
    return line;
}

std::string BeadMgr::layoutDigits() const {
    std::string digits;
    for (int v : currentLayout()) digits += static_cast<char>('0' + v);
    return digits;
}

int BeadMgr::pressedBead() const {
    for (const BeadPosData& c : BeadPosList)
        if (c.state == BeadPosData::SELECT) return c.idx;
    return -1;
}

// ---- Grid ------------------------------------------------------------------------------------

void BeadMgr::CreateBlock() {
    if (created_ || !BaseBeadTemplate) return;
    int i = 0;
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            engine::SceneObject& piece = scene().instantiate(BaseBeadTemplate, object(), pieceName(i, col, row));
            piece.setLocalScale(1, 1, 1);
            const engine::Vec2 home = homePosition(col, row);
            piece.setLocalPosition(home.x, home.y);
            BaseBeadList[static_cast<size_t>(i)] = piece.getComponent<BaseBead>();
            cell(col, row) = BeadPosData{i, BeadPosData::IDLE, false};
            ++i;
        }
    }
    created_ = true;
}

void BeadMgr::InitializeBlock(bool undoflag) {
    if (!undoflag) {
        ClsData::G_CurrScore = 0;
        ClsData::G_CurrBeadClearCount = 0;
    }
    // Every way off a board passes through here, so a start still waiting belongs to a screen
    // the player has left.
    CancelPendingStart();
    inPlay_ = false;
    Demonstrating = false;
    if (!created_) return;
    // A piece without a colour stands for an empty cell of the last start layout; its cell
    // starts empty and the piece stays hidden, so a replay of that layout (the automatic run)
    // has the gaps of the start rather than colourless beads that could be grouped and scored.
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            const int i = col * rows + row;
            BaseBead* bead = BaseBeadList[static_cast<size_t>(i)];
            if (bead->mData.coloridx < 0) {
                cell(col, row) = BeadPosData{-1, BeadPosData::EMPTY, false};
                bead->Park();
                continue;
            }
            cell(col, row) = BeadPosData{i, BeadPosData::IDLE, false};
            bead->stopRoutine("matchRoutine");  // back on the board: no removal may end it later
            const engine::Vec2 home = homePosition(col, row);
            bead->MoveReSet(static_cast<int>(home.x), static_cast<int>(home.y));
            bead->SetMatchBead(false);
        }
    }
}

void BeadMgr::FindIdxToRow(int beadidx) {
    Selcol = -1;
    Selrow = -1;
    // -1 is the mark of a piece hidden as an empty cell; no cell that holds a bead names it.
    if (beadidx < 0) return;
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            const BeadPosData& c = cell(col, row);
            if (c.state != BeadPosData::EMPTY && c.idx == beadidx) {
                Selcol = col;
                Selrow = row;
                return;
            }
        }
    }
}

// ---- Group search ------------------------------------------------------------------------------

void BeadMgr::FindSameBead(int beadidx, int colidx) {
    matchcount = 0;
    FindIdxToRow(beadidx);
    if (Selcol == -1 || Selrow == -1) return;
    cell(Selcol, Selrow).state = BeadPosData::SELECT;
    matchcount = 1;
    FindSameBeadMain(Selcol, Selrow, colidx);
    ClsData::G_BeadPerScore = BeadPerScore[static_cast<size_t>(matchcount)];
}

bool BeadMgr::enterNeighbour(int col, int row, Direction d, int c) {
    const int ncol = col + (d == Left ? -1 : d == Right ? 1 : 0);
    const int nrow = row + (d == Down ? -1 : d == Up ? 1 : 0);
    if (!insideGrid(ncol, nrow)) return false;
    BeadPosData& n = cell(ncol, nrow);
    if (n.state != BeadPosData::IDLE) return false;
    n.state = BeadPosData::MATCH;
    BaseBead* bead = BaseBeadList[static_cast<size_t>(n.idx)];
    if (bead->mData.coloridx != c) {
        n.matchflag = false;
        return false;
    }
    matchcount += 1;
    n.matchflag = true;
    bead->SetMatchBead(true);
    return true;
}

// Depth first in the order up, down, left, right: a joined neighbour is searched through
// before the remaining directions of the current cell, exactly as nested calls would, but on
// an explicit stack so a long group cannot exhaust the call stack.
void BeadMgr::FindSameBeadMain(int col, int row, int c) {
    const size_t base = searchStack_.size();
    searchStack_.push_back({col, row, Up});
    while (searchStack_.size() > base) {
        SearchFrame& f = searchStack_.back();
        if (f.nextDirection > Right) {
            searchStack_.pop_back();
            continue;
        }
        const auto d = static_cast<Direction>(f.nextDirection++);
        const int fcol = f.col, frow = f.row;
        if (enterNeighbour(fcol, frow, d, c)) {
            const int ncol = fcol + (d == Left ? -1 : d == Right ? 1 : 0);
            const int nrow = frow + (d == Down ? -1 : d == Up ? 1 : 0);
            searchStack_.push_back({ncol, nrow, Up});
        }
    }
}

bool BeadMgr::sameColourNeighbour(int col, int row, Direction d, int c) const {
    const int ncol = col + (d == Left ? -1 : d == Right ? 1 : 0);
    const int nrow = row + (d == Down ? -1 : d == Up ? 1 : 0);
    if (!insideGrid(ncol, nrow)) return false;
    const BeadPosData& n = cell(ncol, nrow);
    return n.state == BeadPosData::IDLE && BaseBeadList[static_cast<size_t>(n.idx)]->mData.coloridx == c;
}

bool BeadMgr::FindOnlySameBeadUp(int col, int row, int c) const { return sameColourNeighbour(col, row, Up, c); }
bool BeadMgr::FindOnlySameBeadDown(int col, int row, int c) const { return sameColourNeighbour(col, row, Down, c); }
bool BeadMgr::FindOnlySameBeadLeft(int col, int row, int c) const { return sameColourNeighbour(col, row, Left, c); }
bool BeadMgr::FindOnlySameBeadRight(int col, int row, int c) const { return sameColourNeighbour(col, row, Right, c); }

// ---- Release: removal and scoring --------------------------------------------------------------

void BeadMgr::MatchBeadRemoveBeadMgr(int beadidx) {
    // A release ends the press made on this board. A press held across a reset (a start, an
    // undo, a way off the board) went with the board it was made on: its group and its
    // matchcount describe beads that are no longer there, and nothing is left to recover.
    if (beadidx < 0 || pressedBead() != beadidx) return;
    if (matchcount < 2) {
        BeadRecovery();
        return;
    }
    game::boardHooks().playPopSound();
    Selrow = -1;
    Selcol = -1;
    FindIdxToRow(beadidx);
    BeadLogData.push_back("Move(Selcol:" + std::to_string(Selcol) + ", Selrow:" + std::to_string(Selrow) + ")");

    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            BeadPosData& c = cell(col, row);
            if (c.matchflag || c.state == BeadPosData::SELECT) {
                BaseBeadList[static_cast<size_t>(c.idx)]->MatchBeadRemoveBaseBead();
                if (c.state != BeadPosData::EMPTY) {
                    c.state = BeadPosData::EMPTY;
                    c.idx = -1;
                }
            } else if (c.state != BeadPosData::EMPTY) {
                c.state = BeadPosData::IDLE;
            }
            c.matchflag = false;
        }
    }

    BeadMove();
    BeadTurnList.push_back(BeadTurnData{matchcount * BeadPerScore[static_cast<size_t>(matchcount)], matchcount,
                                        currentLayout(), Selcol * rows + Selrow});
    settleRedo();
    game::boardHooks().checkStageSave(ClsData::G_CurrStage);

    if (ClsData::G_GameMode == gamemode::kEndless) {
        BeadReFill();
        if (runDraws_)
            runMoves_.push_back(
                {static_cast<std::uint8_t>(Selcol * rows + Selrow), static_cast<std::uint8_t>(lastRefillFills_)});
        if (ClsData::G_EndlessCurrScore > ClsData::G_EndlessHCurrScore) {
            FileEndLessSave();
            game::boardHooks().setTextStar();
        }
    }

    if (!AllFindMatchBead()) {
        runEndOfPlay();
        return;
    }
    if (!ClsData::G_Autoflag) game::boardHooks().setPlayEndPopup(false);
}

void BeadMgr::BeadRecovery() {
    Selcol = -1;
    Selrow = -1;
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            BeadPosData& c = cell(col, row);
            if (c.matchflag || c.state == BeadPosData::SELECT)
                BaseBeadList[static_cast<size_t>(c.idx)]->SetMatchBead(false);
            c.matchflag = false;
            if (c.state != BeadPosData::EMPTY) c.state = BeadPosData::IDLE;
        }
    }
}

void BeadMgr::CalBeadPerScore() {
    for (size_t n = 0; n < BeadPerScore.size(); ++n) BeadPerScore[n] = n < 2 ? 3 : static_cast<int>(n) + 1;
}

// ---- Gravity and column collapse ---------------------------------------------------------------

void BeadMgr::BeadMove() {
    if (matchcount < 2) return;
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            int r = -1;
            if (cell(col, row).state != BeadPosData::EMPTY || !FindBeadUP(col, row, r)) continue;
            const int bead = cell(col, r).idx;
            const engine::Vec2 home = homePosition(col, row);
            BaseBeadList[static_cast<size_t>(bead)]->Move(static_cast<int>(home.x), static_cast<int>(home.y));
            cell(col, row).state = BeadPosData::IDLE;
            cell(col, row).idx = bead;
            cell(col, r).state = BeadPosData::EMPTY;
            cell(col, r).idx = -1;
        }
    }
    std::vector<bool> empty(static_cast<size_t>(cols));
    for (int col = 0; col < cols; ++col) empty[static_cast<size_t>(col)] = columnIsEmpty(col);
    for (int i = cols - 1; i >= 0; --i)
        if (empty[static_cast<size_t>(i)]) MoveLeft(i + 1);
}

bool BeadMgr::columnIsEmpty(int col) const {
    for (int row = 0; row < rows; ++row)
        if (cell(col, row).state != BeadPosData::EMPTY) return false;
    return true;
}

bool BeadMgr::FindBeadUP(int _col, int _row, int& _beadrow) const {
    _beadrow = -1;
    for (int r = _row; r < rows; ++r) {
        if (cell(_col, r).state != BeadPosData::EMPTY) {
            _beadrow = r;
            return true;
        }
    }
    return false;
}

void BeadMgr::MoveLeft(int c0) {
    if (c0 >= cols) return;
    for (int c = c0; c < cols; ++c) {
        for (int row = 0; row < rows; ++row) {
            BeadPosData& from = cell(c, row);
            if (from.state == BeadPosData::EMPTY) continue;
            const engine::Vec2 home = homePosition(c - 1, row);
            BaseBeadList[static_cast<size_t>(from.idx)]->Move(static_cast<int>(home.x), static_cast<int>(home.y));
            BeadPosData& to = cell(c - 1, row);
            to.state = from.state;
            to.idx = from.idx;
            from.state = BeadPosData::EMPTY;
            from.idx = -1;
        }
    }
}
