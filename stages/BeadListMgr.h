#pragma once
// The stage manager: the stage tables and their packaged definitions, the stage-list files,
// stars, stage opening and best results, and the page of stage buttons of the list screen.
// One instance in the scene, reached through BeadListMgr::instance.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Platform.h"
#include "engine/Routine.h"
#include "engine/SingleInstance.h"
#include "game/ClsData.h"
#include "persist/StageDefinitionReader.h"
#include "stages/PlayHistory.h"

class BeadStage;
namespace stages {
struct StageSet;
}  // namespace stages
namespace persist {
struct StageListLine;
}  // namespace persist

class BeadListMgr : public engine::Component, public engine::SingleInstance<BeadListMgr> {
public:
    using Template = std::function<void(engine::SceneObject&)>;

    // Stems of the stage-list file names; the extension is ".icfg".
    static constexpr const char* DataF_S = "SSwpqa9l3zsd1d1xsd9g0vfxS";
    static constexpr const char* DataF_B = "BBwpqa9l3zsd1d1xsd9g0vfxB";

    // Move codes of BaseListSet.
    static constexpr int kMoveRedraw = 0;
    static constexpr int kMoveForward = 1;
    static constexpr int kMoveBack = 2;
    static constexpr int kMoveForward10 = 10;
    static constexpr int kMoveBack10 = 20;
    static constexpr int kMoveLast = 100;
    static constexpr int kMoveFirst = 200;

    // Set with the scene.
    std::vector<BeadStage*> BaseStageScriptList;  // the buttons of one page, in grid order
    Template BeadListTemplateB;                   // stage button template; the built-in tile when empty
    int cols = 4;
    int rows = 5;
    int x_width = 150;
    int y_height = 170;
    int x_base = -220;
    int y_base = 450;

    void awake() override;
    void start() override;

    // ---- Stage definitions
    // A fresh record in every slot of both tables: only the first stage of each set open.
    void StageListInit();
    // Fetches and reads the S definitions, then the B definitions, each set on its own: a set that
    // cannot be read (or defines nothing) fails alone, and a refused stage element is an error for
    // that stage only. Failures go to the error log.
    engine::Routine BeadListLoad();
    // Fill the definition fields from the fetched text. Throw persist::StageDefinitionError when
    // the text as a whole cannot be read.
    persist::DefinitionRead XmlLoadData_S(const std::string& _strSource);
    persist::DefinitionRead XmlLoadData_B(const std::string& _strSource);
    // True once the loading routine has read (or failed) both sets.
    bool definitionsLoadFinished() const { return loadFinished_; }
    // Whether the set of a mode (1 S, otherwise B) could be read; false until it was.
    bool definitionsReadable(int gameMode) const { return definitionsReadable_[gameMode == gamemode::kStageS ? 0 : 1]; }

    // ---- Stage-list files
    // Rewrites the whole file holding cstageidx in the set of the current mode (1 S, 2 B).
    void FileBeadStageListSave(int cstageidx);
    // Restores the progress of both sets from their files and rebuilds the totals.
    bool FileBeadStageListLoad();
    // Every stage's progress back to a fresh installation's (only the first of each set open), the
    // totals with it; the definitions stay. For a data folder whose progress was moved away.
    static void ResetProgress();
    // Reads one file; false when it is missing or was not read whole. A line that cannot be read
    // is skipped and the lines after it are read; a file not read whole is kept aside (and what
    // was read written back) so no record in it is ever lost.
    bool FileBeadStageListLoadSubS(const std::string& Fname);
    bool FileBeadStageListLoadSubB(const std::string& Fname);
    // Full path of file number fileNumber (from 1) of a set.
    static std::string StageListFilePath(bool setS, int fileNumber);

    // ---- The player's history (stages/PlayHistory): read once, with the first progress load
    PlayHistory History;
    static std::string HistoryFilePath();
    void LoadHistory();
    void SaveHistory() const;

    // ---- Stage results
    void CheckStageSave(int cstageidx);
    void CheckStarCntS(int cstageidx);
    void CheckStarCntB(int cstageidx);
    void CheckStageSaveS(int cstageidx);
    void CheckStageSaveB(int cstageidx);
    void StageEnd(int cstageidx);
    void SetStageHScore(int stageidx);
    // lockflag of a stage in the current set (S in mode 1, otherwise B); false outside the table.
    bool _lockflag(int cidx) const;

    // ---- Stage list and pages
    void CreateList();
    void PageSetting(int pidx);
    void PageSettingFromStage(int sidx);
    void BaseListSet(int cpage, int NextFlag);
    void BaseListSetLockPage();
    void AutoStageClick();
    int pageSize() const { return cols * rows; }

private:
    // At a game's end (no group left), once per game: counts it, and an endless score joins the
    // history. Games the automatic player plays are not the player's.
    void recordGameEnd(int mode);
    int countedGame_ = -1;  // the board's game number last counted
    bool historyLoaded_ = false;
    static void keepBestLine(bool setS, BeadListData1& record);
    void checkStarCnt(const stages::StageSet& set, int cstageidx);
    void checkStageSave(const stages::StageSet& set, int cstageidx);
    bool loadSetFile(bool setS, const std::string& Fname);
    static void applyLine(const stages::StageSet& set, const persist::StageListLine& line);
    // Rewrites stage-list file fileNumber of a set from the records in memory; a failed write is
    // logged under label and recorded for the player (game/SaveWriter).
    static void writeBlock(bool setS, int fileNumber, const std::string& label);
    void showPage(int page);

    bool readDefinitionSet(bool setS, const engine::FileRequestState& request, const std::string& url);

    bool loadFinished_ = false;
    std::array<bool, 2> definitionsReadable_{false, false};  // S, B
};
