// The ClsData fields, each declared once with its type and initial value. Not a header to include
// on its own: define CLSDATA_FIELD(type, name, initial) first. The list generates the static fields,
// reset() and the runner's state; the groups follow the uses of the fields.
// No include guard: every includer expands the list with its own CLSDATA_FIELD.

// Switches and options
CLSDATA_FIELD(bool, WriteLeaderBoardFlag, true)  // release switch, fixed
CLSDATA_FIELD(int, G_LogLevel, 3)                // console threshold of ShowLog, fixed
CLSDATA_FIELD(bool, IsShowDebug, true)           // console output of ShowLog, fixed
CLSDATA_FIELD(bool, G_EncryptFlag, true)         // save-line cipher on, fixed
CLSDATA_FIELD(bool, G_SoundBgmFlag, true)
CLSDATA_FIELD(bool, G_SoundEffectFlag, true)
CLSDATA_FIELD(int, G_LangSelect, 0)
CLSDATA_FIELD(bool, G_TestMode, false)
CLSDATA_FIELD(bool, G_NOAdMode, false)
CLSDATA_FIELD(int, G_Skin, 4)

// Flow state
CLSDATA_FIELD(int, G_GameMode, 0)  // 0 menus, 1 "S" set, 2 "B" set, 3 endless, 4 the daily board
CLSDATA_FIELD(int, G_MenuLevel, 0)
CLSDATA_FIELD(bool, G_GameStartFlag, false)
CLSDATA_FIELD(bool, G_Autoflag, false)
CLSDATA_FIELD(bool, G_PopUpFlag1, false)
CLSDATA_FIELD(bool, G_PopUpFlag2, false)

// Play in progress
CLSDATA_FIELD(int, G_CurrScore, 0)
CLSDATA_FIELD(int, G_CurrBeadClearCount, 0)
CLSDATA_FIELD(int, G_BeadPerScore, 5)
CLSDATA_FIELD(int, G_HCurrScore, 0)
CLSDATA_FIELD(int, G_HCurrBeadClearCount, 0)
CLSDATA_FIELD(std::int64_t, G_EndlessCurrScore, 0)
CLSDATA_FIELD(std::int64_t, G_EndlessHCurrScore, 0)
CLSDATA_FIELD(int, G_StageSore, -1)

// Stage navigation and progress
CLSDATA_FIELD(int, G_CurrStage, -1)
CLSDATA_FIELD(std::int64_t, G_DailyDay, 0)  // the day of the daily board in play (days from 1970-01-01, UTC)
CLSDATA_FIELD(int, G_TotStage, -1)
CLSDATA_FIELD(int, G_CurrPage, -1)
CLSDATA_FIELD(int, G_TotPage, -1)
CLSDATA_FIELD(int, G_LockStageS, -1)
CLSDATA_FIELD(int, G_LockStageB, -1)
CLSDATA_FIELD(int, G_TotStarS, 0)
CLSDATA_FIELD(int, G_TotStarB, 0)
CLSDATA_FIELD(int, G_CurrStarS, 0)
CLSDATA_FIELD(int, G_CurrStarB, 0)

// Online values
CLSDATA_FIELD(std::string, G_UserID, {})
CLSDATA_FIELD(std::int64_t, G_LB_BScore, 0)
CLSDATA_FIELD(std::int64_t, G_LB_BCount, 0)
CLSDATA_FIELD(std::int64_t, G_LB_EScore, 0)

// Advert pacing
CLSDATA_FIELD(float, G_AD01WaitTime, 0)
CLSDATA_FIELD(int, G_ADStageStd, 7)
CLSDATA_FIELD(int, G_ADStageCnt, 0)

// Paths
CLSDATA_FIELD(std::string, G_RootPAthpersistentDataPath, {})

// Further fields
CLSDATA_FIELD(int, G_TotScore, 0)
CLSDATA_FIELD(int, G_TotBeadClearCount, 0)
CLSDATA_FIELD(int, G_CurrStageColorCount, 5)
CLSDATA_FIELD(bool, G_PopUpFlag3, false)
CLSDATA_FIELD(float, G_GameTotPlayTime, 0)
CLSDATA_FIELD(float, G_GameCurrPlayTime, 0)
CLSDATA_FIELD(bool, G_FirstGame, false)
// Some saved progress could not be read and its file was kept aside; cleared once the player
// has been told.
CLSDATA_FIELD(bool, G_SaveDataUnreadable, false)
// Why the first save of progress that failed could not be written (a game::savewriter::Cause), 0 while
// none failed; and whether the player has been told (once a process).
CLSDATA_FIELD(int, G_SaveFailure, 0)
CLSDATA_FIELD(bool, G_SaveFailureTold, false)
CLSDATA_FIELD(std::string, G_RootPAthdataPath, {})
CLSDATA_FIELD(std::vector<std::string>, G_Lang_S, {})
