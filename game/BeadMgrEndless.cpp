// The endless mode (refill of emptied columns, the best-score file) and the bead-log file of
// the automatic player.
#include <algorithm>
#include <exception>
#include <string>

#include "engine/AtomicFile.h"
#include "engine/Scene.h"
#include "game/BeadMgr.h"
#include "game/BoardLinks.h"
#include "game/ClsData.h"
#include "game/EndlessBestFile.h"
#include "persist/EndlessFile.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"

// ---- Refill ------------------------------------------------------------------------------------

void BeadMgr::BeadReFill() {
    try {
        for (int col = 0; col < cols; ++col) {
            if (!columnIsEmpty(col)) continue;
            for (int row = 0; row < rows; ++row) {
                const int b = GetEmptyBaseBeadList();
                const int k = scene().random().range(0, colorkindcount);
                if (b == -1) continue;
                cell(col, row) = BeadPosData{b, BeadPosData::IDLE, false};
                BaseBead* bead = BaseBeadList.at(static_cast<size_t>(b));
                bead->SetDataIndex(b);  // undo may have left -1 on a piece it hid
                bead->SetDataColor(k);
                const engine::Vec2 home = homePosition(col, row);
                bead->MoveReSet(static_cast<int>(home.x), static_cast<int>(home.y));
                bead->SetMatchBead(false);
            }
        }
    } catch (const std::exception& e) {
        LogMgr::Error("BeadMgr::BeadReFill=", e.what());
    }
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

// ---- The endless file --------------------------------------------------------------------------

std::string BeadMgr::EndlessFilePath() { return ClsData::G_RootPAthpersistentDataPath + endlessfile::kFileName; }

void BeadMgr::FileEndLessSave() {
    try {
        if (ClsData::G_GameMode != 3 || ClsData::G_EndlessCurrScore <= ClsData::G_EndlessHCurrScore) return;
        boardlinks::setTextStar();
        engine::writeFileAtomically(EndlessFilePath(), endlessfile::fileContent(ClsData::G_EndlessCurrScore));
    } catch (const std::exception& e) {
        LogMgr::Error("BeadMgr::FileEndLessSave error=", e.what());
    }
}

bool BeadMgr::FileEndLessLoad() { return endlessfile::loadBest(EndlessFilePath(), ClsData::G_EndlessHCurrScore); }

// ---- Bead log ----------------------------------------------------------------------------------

std::string BeadMgr::BeadLogFilePath(const std::string& kind) const {
    return ClsData::G_RootPAthpersistentDataPath + "/Bead" + (BeadLogData.empty() ? "" : BeadLogData.front()) + kind +
           ".icfg";
}

void BeadMgr::SaveBeadLogDataSub(const std::string& kind) {
    try {
        // The file name holds the first log line; only a board layout of digits may form it,
        // so no log can name a file outside the data folder.
        if (BeadLogData.empty()) throw std::runtime_error("the bead log has no first line");
        const std::string& first = BeadLogData.front();
        const bool digitsOnly = std::all_of(first.begin(), first.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (first.size() != static_cast<size_t>(cols * rows) || !digitsOnly)
            throw std::runtime_error("the first bead-log line is not a board layout");
        const bool kindIsWord = !kind.empty() && std::all_of(kind.begin(), kind.end(), [](char ch) {
            return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        });
        if (!kindIsWord) throw std::runtime_error("bead-log kind '" + kind + "' is not a word");

        std::string content;
        for (const std::string& line : BeadLogData) content += line + "\n";
        content += "Score=" + std::to_string(ClsData::G_CurrScore) + "\n";
        content += "Count=" + std::to_string(ClsData::G_CurrBeadClearCount) + "\n";
        engine::writeFileAtomically(BeadLogFilePath(kind), content);
    } catch (const std::exception& e) {
        LogMgr::Error("BeadMgr::SaveBeadLogData error=", e.what());
    }
}
