#include "app/GameState.h"

#include "app/AppState.h"
#include "engine/Scene.h"
#include "game/BoardState.h"
#include "game/ClsData.h"
#include "services/ServicesState.h"
#include "stages/StageState.h"

namespace app {

nlohmann::json clsDataState() {
    using D = ClsData;
    return nlohmann::json{
        {"WriteLeaderBoardFlag", D::WriteLeaderBoardFlag},
        {"G_LogLevel", D::G_LogLevel},
        {"IsShowDebug", D::IsShowDebug},
        {"G_EncryptFlag", D::G_EncryptFlag},
        {"G_SoundBgmFlag", D::G_SoundBgmFlag},
        {"G_SoundEffectFlag", D::G_SoundEffectFlag},
        {"G_LangSelect", D::G_LangSelect},
        {"G_TestMode", D::G_TestMode},
        {"G_NOAdMode", D::G_NOAdMode},
        {"G_Skin", D::G_Skin},
        {"G_GameMode", D::G_GameMode},
        {"G_MenuLevel", D::G_MenuLevel},
        {"G_GameStartFlag", D::G_GameStartFlag},
        {"G_Autoflag", D::G_Autoflag},
        {"G_PopUpFlag1", D::G_PopUpFlag1},
        {"G_PopUpFlag2", D::G_PopUpFlag2},
        {"G_CurrScore", D::G_CurrScore},
        {"G_CurrBeadClearCount", D::G_CurrBeadClearCount},
        {"G_BeadPerScore", D::G_BeadPerScore},
        {"G_HCurrScore", D::G_HCurrScore},
        {"G_HCurrBeadClearCount", D::G_HCurrBeadClearCount},
        {"G_EndlessCurrScore", D::G_EndlessCurrScore},
        {"G_EndlessHCurrScore", D::G_EndlessHCurrScore},
        {"G_StageSore", D::G_StageSore},
        {"G_CurrStage", D::G_CurrStage},
        {"G_TotStage", D::G_TotStage},
        {"G_CurrPage", D::G_CurrPage},
        {"G_TotPage", D::G_TotPage},
        {"G_LockStageS", D::G_LockStageS},
        {"G_LockStageB", D::G_LockStageB},
        {"G_TotStarS", D::G_TotStarS},
        {"G_TotStarB", D::G_TotStarB},
        {"G_CurrStarS", D::G_CurrStarS},
        {"G_CurrStarB", D::G_CurrStarB},
        {"G_UserID", D::G_UserID},
        {"G_LB_BScore", D::G_LB_BScore},
        {"G_LB_BCount", D::G_LB_BCount},
        {"G_LB_EScore", D::G_LB_EScore},
        {"G_AD01WaitTime", D::G_AD01WaitTime},
        {"G_ADStageStd", D::G_ADStageStd},
        {"G_ADStageCnt", D::G_ADStageCnt},
        {"G_RootPAthpersistentDataPath", D::G_RootPAthpersistentDataPath},
        {"G_TotScore", D::G_TotScore},
        {"G_TotBeadClearCount", D::G_TotBeadClearCount},
        {"G_CurrStageColorCount", D::G_CurrStageColorCount},
        {"G_PopUpFlag3", D::G_PopUpFlag3},
        {"G_GameTotPlayTime", D::G_GameTotPlayTime},
        {"G_GameCurrPlayTime", D::G_GameCurrPlayTime},
        {"G_FirstGame", D::G_FirstGame},
        {"G_RootPAthdataPath", D::G_RootPAthdataPath},
        {"G_Lang_S", D::G_Lang_S},
    };
}

nlohmann::json gameState(engine::Scene& scene) {
    nlohmann::json state = clsDataState();
    state["time"] = scene.clock().time();
    state["frame"] = scene.clock().frame();
    state.update(boardState());
    state.update(appState(scene));
    state.update(servicesState());
    state.update(stages::stageState());
    return state;
}

}  // namespace app
