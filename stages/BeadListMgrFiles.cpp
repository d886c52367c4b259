// The stage-list files: one file per block of 500 stages, one cipher line per stage.
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/AtomicFile.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"
#include "stages/BeadListMgr.h"
#include "persist/StageListFile.h"
#include "stages/StageSet.h"

std::string BeadListMgr::StageListFilePath(bool setS, int fileNumber) {
    return stages::stageListFilePath(ClsData::G_RootPAthpersistentDataPath, setS ? DataF_S : DataF_B, fileNumber);
}

void BeadListMgr::FileBeadStageListSave(int cstageidx) {
    const int mode = ClsData::G_GameMode;
    if (mode != 1 && mode != 2) return;
    try {
        if (cstageidx < 0 || cstageidx >= stages::kStagesPerFile * stages::kMaxStageFiles) return;
        const stages::StageSet set = mode == 1 ? stages::StageSet::S() : stages::StageSet::B();
        const int n = cstageidx / stages::kStagesPerFile;
        const int first = stages::kStagesPerFile * n;
        const int end = std::min(first + stages::kStagesPerFile, set.size());
        std::string content;
        for (int i = first; i < end; ++i) {
            content += AesEncryptor::Encrypt(stages::formatStageListLine(i, *set.record(i)));
            content += '\n';
        }
        // Written whole and renamed into place: a failed save leaves the previous file intact.
        engine::writeFileAtomically(StageListFilePath(mode == 1, n + 1), content);
    } catch (const std::exception& e) {
        LogMgr::Error("BeadListMgr::BeadStageListSave error=", e.what());
    }
}

bool BeadListMgr::FileBeadStageListLoad() {
    try {
        ClsData::G_TotBeadClearCount = 0;
        ClsData::G_TotScore = 0;
        ClsData::G_CurrStarS = 0;
        ClsData::G_CurrStarB = 0;
        const int sizeS = stages::StageSet::S().size();
        FileBeadStageListLoadSubS(StageListFilePath(true, 1));
        for (int nn = 2; nn <= stages::kMaxStageFiles; ++nn)
            if (sizeS > stages::kStagesPerFile * (nn - 1)) FileBeadStageListLoadSubS(StageListFilePath(true, nn));
        const int sizeB = stages::StageSet::B().size();
        FileBeadStageListLoadSubB(StageListFilePath(false, 1));
        for (int nn = 2; nn <= stages::kMaxStageFiles; ++nn)
            if (sizeB > stages::kStagesPerFile * (nn - 1)) FileBeadStageListLoadSubB(StageListFilePath(false, nn));
        return true;
    } catch (const std::exception& e) {
        LogMgr::Error("BeadListMgr::BeadStageListLoad=", e.what());
        return false;
    }
}

bool BeadListMgr::FileBeadStageListLoadSubS(const std::string& Fname) { return loadSetFile(stages::StageSet::S(), Fname); }

bool BeadListMgr::FileBeadStageListLoadSubB(const std::string& Fname) { return loadSetFile(stages::StageSet::B(), Fname); }

bool BeadListMgr::loadSetFile(const stages::StageSet& set, const std::string& Fname) {
    try {
        if (!engine::fileExists(Fname)) return false;
        const std::vector<std::string> lines = engine::splitLines(engine::readWholeFile(Fname));
        for (const std::string& cipherLine : lines) {
            const stages::StageListLine line = stages::parseStageListLine(AesEncryptor::DecryptString(cipherLine));
            if (line.kind == stages::StageListLine::Kind::Skip) continue;
            BeadListData1* r = set.record(line.stageIdx);
            if (r == nullptr) throw std::out_of_range("stage index " + std::to_string(line.stageIdx) + " is outside the set");
            if (line.kind == stages::StageListLine::Kind::Full) {
                r->beadclearcount = line.beadclearcount;
                r->score = line.score;
                r->lockflag = line.lockflag;
                if (r->lockflag) set.lockStage = line.stageIdx;
                stages::addToTotal(set.totMeasure, r->*set.best);
            } else {
                r->beadclearcount = 0;
                r->score = 0;
                r->lockflag = false;
            }
            // A stage without definition has no thresholds to reach: it earns nothing, so
            // broken content cannot inflate the totals offered to the leaderboards.
            const int stars = r->hasBoard() ? r->starsFor(r->*set.best) : 0;
            r->starcnt = stars;
            stages::addToTotal(set.currStar, stars);
        }
        return true;
    } catch (const std::exception& e) {
        LogMgr::Error("BeadListMgr::FileBeadStageListLoadSub=", e.what());
        return false;
    }
}
