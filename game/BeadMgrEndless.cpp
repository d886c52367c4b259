// The endless refill of emptied columns, and the board's names for the endless best file
// (game/EndlessBestFile) and the automatic player's bead-log file (game/BeadLogFile).
#include <exception>
#include <string>

#include "engine/Scene.h"
#include "game/BeadLogFile.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"
#include "game/EndlessBestFile.h"
#include "game/LogMgr.h"

// ---- Refill ------------------------------------------------------------------------------------

void BeadMgr::BeadReFill() {
    lastRefillFills_ = 0;
    guarded("BeadMgr::BeadReFill=", [&] {
        for (int col = 0; col < cols; ++col) {
            if (!columnIsEmpty(col)) continue;
            for (int row = 0; row < rows; ++row) {
                const int b = GetEmptyBaseBeadList();
                const int k = runDraws_ ? runDraws_->colour() : scene().random().range(0, colorkindcount);
                if (b == -1) continue;
                ++lastRefillFills_;
                cell(col, row) = BeadPosData{b, BeadPosData::IDLE, false};
                BaseBead* bead = BaseBeadList.at(static_cast<size_t>(b));
                bead->SetDataIndex(b);  // undo may have left -1 on a piece it hid
                bead->SetDataColor(k);
                const engine::Vec2 home = homePosition(col, row);
                bead->MoveReSet(static_cast<int>(home.x), static_cast<int>(home.y));
                bead->SetMatchBead(false);
            }
        }
    });
}

// A piece is free when its removal shrink has ended (MATCH_END), no occupied cell names it and
// no new shrink runs on it. The last two matter after undo: a restored piece ends its glide in
// the state it had before, which can be MATCH_END, while it stands on the board again, and it
// keeps that mark while it is being removed once more.
int BeadMgr::GetEmptyBaseBeadList() {
    try {
        std::vector<bool> onBoard(BaseBeadList.size(), false);
        for (const BeadPosData& c : BeadPosList)
            if (c.state != BeadPosData::EMPTY && c.idx >= 0 && static_cast<size_t>(c.idx) < onBoard.size())
                onBoard[static_cast<size_t>(c.idx)] = true;
        for (size_t i = 0; i < BaseBeadList.size(); ++i) {
            const BaseBead* bead = BaseBeadList[i];
            if (bead != nullptr && bead->mState == BaseBead::MATCH_END && !onBoard[i] && !bead->removalShrinking())
                return static_cast<int>(i);
        }
    } catch (const std::exception& e) {
        LogMgr::Error("BeadMgr::GetEmptyBaseBeadList=", e.what());
    }
    return -1;
}

// ---- The endless file and the bead log: their own components, under the board's names ---------

std::string BeadMgr::EndlessFilePath() { return game::endlessfile::path(); }

void BeadMgr::FileEndLessSave() { game::endlessfile::saveBest(); }

bool BeadMgr::FileEndLessLoad() {
    return game::endlessfile::loadBest(game::endlessfile::path(), ClsData::G_EndlessHCurrScore);
}

std::string BeadMgr::BeadLogFilePath(const std::string& kind) const {
    return game::beadlog::filePath(BeadLogData, kind);
}

void BeadMgr::SaveBeadLogDataSub(const std::string& kind) {
    game::beadlog::save(BeadLogData, kind, static_cast<size_t>(cols * rows));
}
