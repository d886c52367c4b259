#include "game/BoardState.h"

#include "engine/AtomicFile.h"
#include "game/BeadMgr.h"
#include "game/ClsData.h"

nlohmann::json boardState() {
    nlohmann::json state = nlohmann::json::object();
    const BeadMgr* board = BeadMgr::instance;
    const bool ready = board != nullptr && board->piecesCreated();
    state["board"] = ready ? nlohmann::json(board->layoutDigits()) : nlohmann::json(nullptr);
    state["matchcount"] = ready ? board->matchcount : 0;
    state["BeadTurnList"] = ready ? board->BeadTurnList.size() : 0;
    state["BeadLogData"] = ready ? board->BeadLogData.size() : 0;
    state["endlessScore"] = ClsData::G_EndlessCurrScore;
    state["endlessBest"] = ClsData::G_EndlessHCurrScore;
    state["endlessFile"] =
        !ClsData::G_RootPAthpersistentDataPath.empty() && engine::fileExists(BeadMgr::EndlessFilePath());
    return state;
}
