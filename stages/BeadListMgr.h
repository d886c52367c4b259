#pragma once
// The stage manager: the stage tables and their packaged definitions, the stage-list files,
// stars, stage opening and best results, and the page of stage buttons of the list screen.
// One instance in the scene, reached through BeadListMgr::instance.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/SingleInstance.h"

class BeadStage;
namespace stages {
struct StageSet;
struct StageListLine;
}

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
    // Fetches and reads the S definitions, then the B definitions. A failure in a file ends the
    // routine (so a failed S read leaves B unread); an "idx" outside the table ends that file only.
    engine::Routine BeadListLoad();
    // Fill the definition fields from the fetched text. Throw stages::StageDefinitionError on a
    // failure that ends the loading; return normally when an "idx" outside the table stops the file.
    void XmlLoadData_S(const std::string& _strSource);
    void XmlLoadData_B(const std::string& _strSource);
    // True once the loading routine has run to its end or stopped on a failure.
    bool definitionsLoadFinished() const { return loadFinished_; }

    // ---- Stage-list files
    // Rewrites the whole file holding cstageidx in the set of the current mode (1 S, 2 B).
    void FileBeadStageListSave(int cstageidx);
    // Restores the progress of both sets from their files and rebuilds the totals.
    bool FileBeadStageListLoad();
    // Reads one file; false when it is missing or was not read whole. A line that cannot be read
    // is skipped and the lines after it are read; a file not read whole is kept aside (and what
    // was read written back) so no record in it is ever lost.
    bool FileBeadStageListLoadSubS(const std::string& Fname);
    bool FileBeadStageListLoadSubB(const std::string& Fname);
    // Full path of file number fileNumber (from 1) of a set.
    static std::string StageListFilePath(bool setS, int fileNumber);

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
    void checkStarCnt(const stages::StageSet& set, int cstageidx);
    void checkStageSave(const stages::StageSet& set, int cstageidx);
    bool loadSetFile(bool setS, const std::string& Fname);
    static void applyLine(const stages::StageSet& set, const stages::StageListLine& line);
    // Rewrites stage-list file fileNumber of a set from the records in memory; throws on failure.
    static void writeBlock(bool setS, int fileNumber);
    void showPage(int page);

    bool loadFinished_ = false;
};
