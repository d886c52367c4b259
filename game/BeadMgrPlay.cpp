// End of play, the automatic player, the game starts with colours and skins, undo and redo.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "game/BeadMgr.h"
#include "game/BoardHooks.h"
#include "game/BoardRecords.h"
#include "game/ClsData.h"
#include "game/Colors.h"
#include "game/LogMgr.h"

// ---- End of play -------------------------------------------------------------------------------

bool BeadMgr::AllFindMatchBead() const {
    for (int col = 0; col < cols; ++col)
        for (int row = 0; row < rows; ++row)
            if (AllFindMatchBeadAuto(col, row)) return true;
    return false;
}

bool BeadMgr::AllFindMatchBeadAuto(int _col, int _row) const {
    const BeadPosData& c = cell(_col, _row);
    if (c.state == BeadPosData::EMPTY) return false;
    const int colour = BaseBeadList[static_cast<size_t>(c.idx)]->mData.coloridx;
    return FindOnlySameBeadUp(_col, _row, colour) || FindOnlySameBeadDown(_col, _row, colour) ||
           FindOnlySameBeadLeft(_col, _row, colour) || FindOnlySameBeadRight(_col, _row, colour);
}

void BeadMgr::runEndOfPlay() {
    using D = ClsData;
    if (Demonstrating) return;  // the solver's line ends without a result or a pop-up
    if (D::G_GameMode != gamemode::kEndless) {
        if (D::G_Autoflag) {
            const auto record = game::boardrecords::stage(D::G_GameMode, D::G_CurrStage);
            if (!record) return;
            if (D::G_GameMode == gamemode::kStageS && record->score < D::G_CurrScore) {
                D::G_HCurrScore = D::G_CurrScore;
                game::boardrecords::setStageScore(D::G_GameMode, D::G_CurrStage, D::G_CurrScore);
                SaveBeadLogDataSub("SCORE");
            } else if (D::G_GameMode == gamemode::kStageB && record->beadclearcount < D::G_CurrBeadClearCount) {
                D::G_HCurrBeadClearCount = D::G_CurrBeadClearCount;
                game::boardrecords::setStageBeadClearCount(D::G_GameMode, D::G_CurrStage, D::G_CurrBeadClearCount);
                SaveBeadLogDataSub("COUNT");
            }
            return;
        }
        game::boardHooks().setPlayEndPopup(true);
        game::boardHooks().stageEnd(D::G_CurrStage);
        return;
    }
    if (!D::G_Autoflag) game::boardHooks().setPlayEndPopup(true);
    game::boardHooks().stageEnd(D::G_CurrStage);
}

void BeadMgr::SetG_StageSore() {
    const int mode = ClsData::G_GameMode == gamemode::kStageS ? gamemode::kStageS : gamemode::kStageB;
    const auto record = game::boardrecords::stage(mode, ClsData::G_CurrStage);
    if (!record) {
        LogMgr::Error("BeadMgr::SetG_StageSore error=", "no stage " + std::to_string(ClsData::G_CurrStage) +
                                                            " in the " + gamemode::setLetter(mode) + " set");
        return;
    }
    ClsData::G_StageSore = record->savekind == 1 ? record->score : record->beadclearcount;
}

// ---- The automatic player ----------------------------------------------------------------------

void BeadMgr::AutoBeadClick() {
    // Each automatic game replays the stage from its start, so its log and undo records start
    // again from the start: kept across games they grow without bound, and a bead-log file would
    // hold moves of games other than the one that reached its result.
    const bool logStartsWithLayout =
        !BeadLogData.empty() && BeadLogData.front().find_first_not_of("0123456789") == std::string::npos;
    BeadLogData.resize(logStartsWithLayout ? 1 : 0);
    if (BeadTurnList.size() > 1) BeadTurnList.erase(BeadTurnList.begin() + 1, BeadTurnList.end());
    RedoTurnList.clear();
    for (int count = -1; count < 500; ++count) {
        const int row = scene().random().range(0, rows);
        const int col = scene().random().range(0, cols);
        if (AllFindMatchBeadAuto(col, row)) {
            BaseBead* bead = BaseBeadList[static_cast<size_t>(cell(col, row).idx)];
            bead->HandlePress(true);
            bead->HandlePress(false);
        }
        if (!AllFindMatchBead()) {
            game::boardHooks().stageEnd(ClsData::G_CurrStage);
            return;
        }
    }
}

// ---- Game starts -------------------------------------------------------------------------------

std::string BeadMgr::layoutProblem(const std::string& digits) const {
    const size_t cells = static_cast<size_t>(cols * rows);
    if (digits.size() != cells)
        return "stage layout has " + std::to_string(digits.size()) + " characters, the board has " +
               std::to_string(cells) + " cells";
    for (size_t k = 0; k < digits.size(); ++k)
        if (digits[k] < '0' || digits[k] > '9')
            return "stage layout character " + std::to_string(k) + " is not a digit";
    return {};
}

void BeadMgr::appendStartRecord() { BeadTurnList.push_back(BeadTurnData{0, 0, coloridx}); }

void BeadMgr::startFromLayout(const std::string& digits) {
    beginGame();
    for (size_t k = 0; k < digits.size(); ++k) coloridx[k] = digits[k] - '0';
    AllBlockColorSet();
    BeadLogData.push_back(digits);
    appendStartRecord();
    game::boardHooks().countGameStart();
}

void BeadMgr::beginGame() {
    // A start owns its results: nothing from before it (a press during the wait before it, a
    // game left unfinished) may carry into the new game.
    runDraws_.reset();
    runMoves_.clear();
    ClsData::G_CurrScore = 0;
    ClsData::G_CurrBeadClearCount = 0;
    if (ClsData::G_GameMode == gamemode::kEndless) {
        // Every endless board starts at 0, also one the random-game tool deals; an endless game
        // left before its end still counts towards the best.
        ClsData::G_EndlessHCurrScore = std::max(ClsData::G_EndlessHCurrScore, ClsData::G_EndlessCurrScore);
        ClsData::G_EndlessCurrScore = 0;
    }
    BeadLogData.clear();
    BeadTurnList.clear();
    RedoTurnList.clear();
    HintUsed = false;
    Demonstrating = false;
    ++GameNumber;
}

bool BeadMgr::PlayGameStartStage(int stageidx) {
    const int mode = ClsData::G_GameMode;
    if (!created_ || !gamemode::isStageSet(mode)) return false;
    // A layout that does not fit the board is refused before anything changes, so a damaged
    // stage definition can neither write past the layout nor leave a half-started game; the
    // board stays without a game, so no press can record a result for that stage.
    const auto record = game::boardrecords::stage(mode, stageidx);
    std::string problem;
    if (!record)
        problem = "no stage " + std::to_string(stageidx) + " in the " + gamemode::setLetter(mode) + " set";
    else if (!record->beaddata)
        problem = "stage " + std::to_string(stageidx) + " has no layout";
    else
        problem = layoutProblem(*record->beaddata);
    if (!problem.empty()) {
        LogMgr::Error("BeadMgr::PlayGameStartStage error=", problem);
        inPlay_ = false;
        return false;
    }
    const std::string& digits = *record->beaddata;

    ClsData::G_CurrStage = stageidx;
    game::boardHooks().setStageHScore(stageidx);
    startFromLayout(digits);
    return true;
}

bool BeadMgr::PlayGameStartDaily(const std::string& digits) {
    if (!created_ || ClsData::G_GameMode != gamemode::kDaily) return false;
    if (const std::string problem = layoutProblem(digits); !problem.empty()) {
        LogMgr::Error("BeadMgr::PlayGameStartDaily error=", problem);
        inPlay_ = false;
        return false;
    }
    ClsData::G_CurrStage = -1;
    startFromLayout(digits);
    return true;
}

void BeadMgr::PlayGameStartRandom() {
    if (!created_) return;
    beginGame();
    // A seed's draws are those of the 10 x 10 board of four colours that the server replays.
    if (nextRunSeed_ && cols * rows == rules::BoardRules::kCells && colorkindcount == rules::kEndlessColours) {
        runDraws_.emplace(*nextRunSeed_);
        nextRunSeed_.reset();
        const std::string start = rules::endlessStartLayout(*runDraws_);
        for (std::size_t i = 0; i < coloridx.size() && i < start.size(); ++i) coloridx[i] = start[i] - '0';
    } else {
        for (int& c : coloridx) c = scene().random().range(0, colorkindcount);
    }
    AllBlockColorSet();
    appendStartRecord();
    game::boardHooks().countGameStart();
}

void BeadMgr::PlayGameStartRe() {
    if (!created_) return;
    game::boardHooks().setStageHScore(ClsData::G_CurrStage);
    restartLayout();
    game::boardHooks().countGameStart();
}

void BeadMgr::StartDemonstration() {
    if (!created_ || !gamemode::isStageSet(ClsData::G_GameMode)) return;
    restartLayout();
    // Not a start of the player's: it counts towards nothing.
    Demonstrating = true;
}

void BeadMgr::restartLayout() {
    beginGame();
    AllBlockColorSet();
    const int mode = ClsData::G_GameMode;
    if (gamemode::isStageSet(mode)) {
        const auto record = game::boardrecords::stage(mode, ClsData::G_CurrStage);
        if (record && record->beaddata) BeadLogData.push_back(*record->beaddata);
    }
    if (mode == gamemode::kDaily) {  // the board keeps the start layout it was given
        std::string digits;
        for (const int c : coloridx) digits.push_back(static_cast<char>('0' + c));
        BeadLogData.push_back(digits);
    }
    appendStartRecord();
}

void BeadMgr::AllBlockColorSet() { layOut(coloridx); }

void BeadMgr::layOut(const std::vector<int>& layout) {
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            const int i = col * rows + row;
            const int c = layout[static_cast<size_t>(i)];
            BaseBead* bead = BaseBeadList[static_cast<size_t>(i)];
            if (c == kEmptyCell) {
                cell(col, row) = BeadPosData{-1, BeadPosData::EMPTY, false};
                bead->SetDataIndex(-1);
                bead->SetDataColor(c);
                bead->Park();
            } else {
                cell(col, row) = BeadPosData{i, BeadPosData::IDLE, false};
                bead->SetDataIndex(i);
                bead->SetDataColor(c);
                const engine::Vec2 home = homePosition(col, row);
                bead->StandAt(static_cast<int>(home.x), static_cast<int>(home.y));
            }
        }
    }
    inPlay_ = true;
}

// ---- Delayed starts ----------------------------------------------------------------------------

namespace {
const std::string kPendingStart = "pendingStart";
}

void BeadMgr::ScheduleStart(double delay, std::function<void()> start) {
    const int mode = ClsData::G_GameMode;
    const int level = ClsData::G_MenuLevel;
    CancelPendingStart();
    invoke(kPendingStart, delay, [mode, level, start = std::move(start)] {
        // The player may have gone to another screen or mode by a way that did not reset the
        // board; the start belongs to the screen it was asked on.
        if (ClsData::G_GameMode != mode || ClsData::G_MenuLevel != level) return;
        start();
    });
}

void BeadMgr::CancelPendingStart() { cancelInvoke(kPendingStart); }

bool BeadMgr::startPending() const { return isInvoking(kPendingStart); }

void BeadMgr::SkinApply() {
    for (BaseBead* bead : BaseBeadList)
        if (bead != nullptr) bead->SetDataColor();
}

// ---- Undo --------------------------------------------------------------------------------------

void BeadMgr::UndoAllBlockColorSet() {
    // The undo list is a stack of whole board states: the board is rebuilt from the state
    // before the last move and every piece is drawn from it, so no cell or piece of the undone
    // move (nor of a refill after it) survives.
    if (BeadTurnList.size() <= 1 || !acceptsPlayerInput()) return;
    // The seed's draws for the undone move are spent: the run can no longer be replayed.
    runDraws_.reset();
    runMoves_.clear();
    const BeadTurnData last = BeadTurnList.back();
    RedoTurnList.push_back(last);
    BeadTurnList.pop_back();
    layOut(BeadTurnList.back().turncoloridx);
    BeadLogData.push_back("UnDo");
    // The move's points come off the score they were added to; no result drops below zero.
    if (ClsData::G_GameMode == gamemode::kEndless)
        ClsData::G_EndlessCurrScore = std::max<std::int64_t>(0, ClsData::G_EndlessCurrScore - last.score);
    else
        ClsData::G_CurrScore = std::max(0, ClsData::G_CurrScore - last.score);
    ClsData::G_CurrBeadClearCount = std::max(0, ClsData::G_CurrBeadClearCount - last.beadcount);
}

void BeadMgr::RedoAllBlockColorSet() {
    if (!canRedo()) return;
    // Undo left the board as it was before this move, so its recorded cell presses the same group.
    const int pressed = RedoTurnList.back().pressed;
    const int col = pressed < 0 ? -1 : pressed / rows, row = pressed < 0 ? -1 : pressed % rows;
    if (!insideGrid(col, row) || cell(col, row).state == BeadPosData::EMPTY) {
        RedoTurnList.clear();
        return;
    }
    BaseBead* bead = BaseBeadList[static_cast<size_t>(cell(col, row).idx)];
    bead->HandlePress(true);
    bead->HandlePress(false);
}

void BeadMgr::settleRedo() {
    if (!RedoTurnList.empty() && RedoTurnList.back().turncoloridx == BeadTurnList.back().turncoloridx)
        RedoTurnList.pop_back();
    else
        RedoTurnList.clear();
}
