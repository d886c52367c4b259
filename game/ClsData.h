#pragma once
// The one global record of game state: static fields only, each with its fixed initial value.
// reset() puts every field back, so tests can build many scenes in one process.
#include <cstdint>
#include <string>
#include <vector>

struct ClsData {
    // Switches and options
    static inline bool WriteLeaderBoardFlag = true;  // release switch, fixed
    static inline int G_LogLevel = 3;                // console threshold of ShowLog, fixed
    static inline bool IsShowDebug = true;           // console output of ShowLog, fixed
    static inline bool G_EncryptFlag = true;         // save-line cipher on, fixed
    static inline bool G_SoundBgmFlag = true;
    static inline bool G_SoundEffectFlag = true;
    static inline int G_LangSelect = 0;
    static inline bool G_TestMode = false;
    static inline bool G_NOAdMode = false;
    static inline int G_Skin = 4;

    // Flow state
    static inline int G_GameMode = 0;  // 0 menus, 1 "S" set, 2 "B" set, 3 endless
    static inline int G_MenuLevel = 0;
    static inline bool G_GameStartFlag = false;
    static inline bool G_Autoflag = false;
    static inline bool G_PopUpFlag1 = false;
    static inline bool G_PopUpFlag2 = false;

    // Play in progress
    static inline int G_CurrScore = 0;
    static inline int G_CurrBeadClearCount = 0;
    static inline int G_BeadPerScore = 5;
    static inline int G_HCurrScore = 0;
    static inline int G_HCurrBeadClearCount = 0;
    static inline std::int64_t G_EndlessCurrScore = 0;
    static inline std::int64_t G_EndlessHCurrScore = 0;
    static inline int G_StageSore = -1;

    // Stage navigation and progress
    static inline int G_CurrStage = -1;
    static inline int G_TotStage = -1;
    static inline int G_CurrPage = -1;
    static inline int G_TotPage = -1;
    static inline int G_LockStageS = -1;
    static inline int G_LockStageB = -1;
    static inline int G_TotStarS = 0;
    static inline int G_TotStarB = 0;
    static inline int G_CurrStarS = 0;
    static inline int G_CurrStarB = 0;

    // Online values
    static inline std::string G_UserID;
    static inline std::int64_t G_LB_BScore = 0;
    static inline std::int64_t G_LB_BCount = 0;
    static inline std::int64_t G_LB_EScore = 0;

    // Advert pacing
    static inline float G_AD01WaitTime = 0;
    static inline int G_ADStageStd = 7;
    static inline int G_ADStageCnt = 0;

    // Paths
    static inline std::string G_RootPAthpersistentDataPath;

    // Further fields
    static inline int G_TotScore = 0;
    static inline int G_TotBeadClearCount = 0;
    static inline int G_CurrStageColorCount = 5;
    static inline bool G_PopUpFlag3 = false;
    static inline float G_GameTotPlayTime = 0;
    static inline float G_GameCurrPlayTime = 0;
    static inline bool G_FirstGame = false;
    // Some saved progress could not be read and its file was kept aside; cleared once the
    // player has been told.
    static inline bool G_SaveDataUnreadable = false;
    static inline std::string G_RootPAthdataPath;
    static inline std::vector<std::string> G_Lang_S;

    static void reset();
};
