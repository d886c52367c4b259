// The stage-list files: one file per block of 500 stages, one cipher line per stage.
#include <algorithm>
#include <exception>
#include <span>
#include <stdexcept>

#include "engine/AtomicFile.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "game/SaveDamage.h"
#include "game/SaveWriter.h"
#include "persist/AesEncryptor.h"
#include "stages/BeadListMgr.h"
#include "persist/StageListFile.h"
#include "stages/StageLines.h"
#include "stages/StageSet.h"

std::string BeadListMgr::StageListFilePath(bool setS, int fileNumber) {
    return persist::stageListFilePath(ClsData::G_RootPAthpersistentDataPath, setS ? DataF_S : DataF_B, fileNumber);
}

void BeadListMgr::FileBeadStageListSave(int cstageidx) {
    const int mode = ClsData::G_GameMode;
    if (!gamemode::isStageSet(mode)) return;
    guarded("BeadListMgr::BeadStageListSave error=", [&] {
        if (cstageidx < 0 || cstageidx >= persist::kStagesPerFile * persist::kMaxStageFiles) return;
        writeBlock(mode == gamemode::kStageS, cstageidx / persist::kStagesPerFile + 1,
                   "BeadListMgr::BeadStageListSave error=");
    });
}

void BeadListMgr::writeBlock(bool setS, int fileNumber, const std::string& label) {
    const stages::StageSet set = setS ? stages::StageSet::S() : stages::StageSet::B();
    const int first = persist::kStagesPerFile * (fileNumber - 1);
    const int end = std::min(first + persist::kStagesPerFile, set.size());
    std::string content;
    for (int i = first; i < end; ++i) {
        content += AesEncryptor::Encrypt(persist::formatStageListLine(i, *set.record(i)), ClsData::G_EncryptFlag);
        content += '\n';
    }
    // Written whole and renamed into place: a failed save leaves the previous file intact.
    game::savewriter::write(StageListFilePath(setS, fileNumber), content, label);
}

void BeadListMgr::ResetProgress() {
    for (std::span<BeadListData1> table :
         {std::span<BeadListData1>(BeadListData::G_StageListS), std::span<BeadListData1>(BeadListData::G_StageListB)})
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i].score = table[i].beadclearcount = table[i].starcnt = 0;
            table[i].bestline.clear();
            table[i].lockflag = i == 0;
        }
    ClsData::G_TotScore = ClsData::G_TotBeadClearCount = 0;
    ClsData::G_CurrStarS = ClsData::G_CurrStarB = 0;
    ClsData::G_LockStageS = ClsData::G_LockStageB = -1;
}

std::string BeadListMgr::HistoryFilePath() { return ClsData::G_RootPAthpersistentDataPath + PlayHistory::kFileName; }

void BeadListMgr::LoadHistory() {
    static const std::string kLabel = "BeadListMgr::LoadHistory=";
    historyLoaded_ = true;
    guarded(kLabel, [&] {
        const std::string path = HistoryFilePath();
        const game::savedamage::SaveFileBytes file = game::savedamage::readSaveFile(path, PlayHistory::kMaxFileBytes);
        if (file.state == game::savedamage::SaveFileBytes::State::Missing) return;
        std::string fault = file.error;
        if (file.state == game::savedamage::SaveFileBytes::State::Read) {
            try {
                PlayHistory::parsePlain(game::savedamage::decipherLines(file.bytes, path), History);
                return;
            } catch (const std::exception& e) {
                fault = e.what();
            }
        }
        // The history is kept aside, never overwritten: the next save starts a fresh one.
        game::savedamage::keepAside(path, kLabel, fault);
    });
}

void BeadListMgr::SaveHistory() const {
    game::savewriter::write(HistoryFilePath(), game::savedamage::encipherLines(History.plainText()),
                            "BeadListMgr::SaveHistory error=");
}

bool BeadListMgr::FileBeadStageListLoad() {
    if (!historyLoaded_) LoadHistory();
    try {
        ClsData::G_TotBeadClearCount = 0;
        ClsData::G_TotScore = 0;
        ClsData::G_CurrStarS = 0;
        ClsData::G_CurrStarB = 0;
        const int sizeS = stages::StageSet::S().size();
        FileBeadStageListLoadSubS(StageListFilePath(true, 1));
        for (int nn = 2; nn <= persist::kMaxStageFiles; ++nn)
            if (sizeS > persist::kStagesPerFile * (nn - 1)) FileBeadStageListLoadSubS(StageListFilePath(true, nn));
        const int sizeB = stages::StageSet::B().size();
        FileBeadStageListLoadSubB(StageListFilePath(false, 1));
        for (int nn = 2; nn <= persist::kMaxStageFiles; ++nn)
            if (sizeB > persist::kStagesPerFile * (nn - 1)) FileBeadStageListLoadSubB(StageListFilePath(false, nn));
        stages::loadStageLines(true);
        stages::loadStageLines(false);
        return true;
    } catch (const std::exception& e) {
        LogMgr::Error("BeadListMgr::BeadStageListLoad=", e.what());
        return false;
    }
}

bool BeadListMgr::FileBeadStageListLoadSubS(const std::string& Fname) { return loadSetFile(true, Fname); }

bool BeadListMgr::FileBeadStageListLoadSubB(const std::string& Fname) { return loadSetFile(false, Fname); }

bool BeadListMgr::loadSetFile(bool setS, const std::string& Fname) {
    static const std::string kLabel = "BeadListMgr::FileBeadStageListLoadSub=";
    try {
        const stages::StageSet set = setS ? stages::StageSet::S() : stages::StageSet::B();
        const game::savedamage::SaveFileBytes file = game::savedamage::readSaveFile(Fname, persist::kMaxStageFileBytes);
        if (file.state == game::savedamage::SaveFileBytes::State::Missing) return false;
        const int number = persist::stageListFileNumber(Fname);
        if (number < 0) throw std::invalid_argument(Fname + " is not the name of a stage-list file");
        const int first = persist::kStagesPerFile * (number - 1);
        const int count = std::clamp(set.size() - first, 0, persist::kStagesPerFile);
        persist::StageFileContent content;
        if (file.state == game::savedamage::SaveFileBytes::State::Read)
            content = persist::readStageListText(file.bytes, first, count, ClsData::G_EncryptFlag);
        for (const persist::StageListLine& line : content.lines) applyLine(set, line);
        if (file.state == game::savedamage::SaveFileBytes::State::Read && content.whole()) return true;

        // Not read whole: what it holds is kept aside before anything can overwrite it, and the
        // records that were read are written back at once, so every later read finds them.
        const std::string fault = file.state == game::savedamage::SaveFileBytes::State::Unreadable
                                      ? file.error
                                      : std::to_string(content.refusedLines) + " line(s) of " + Fname +
                                            " could not be read, first " + content.firstFault;
        if (game::savedamage::keepAside(Fname, kLabel, fault) && !content.lines.empty())
            writeBlock(setS, number, kLabel);
        return false;
    } catch (const std::exception& e) {
        LogMgr::Error(kLabel, e.what());
        return false;
    }
}

void BeadListMgr::applyLine(const stages::StageSet& set, const persist::StageListLine& line) {
    BeadListData1* r = set.record(line.stageIdx);
    if (r == nullptr) throw std::out_of_range("stage index " + std::to_string(line.stageIdx) + " is outside the set");
    if (line.kind == persist::StageListLine::Kind::Full) {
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
    // A stage without definition has no thresholds to reach: it earns nothing, so broken
    // content cannot inflate the totals offered to the leaderboards.
    const int stars = r->hasBoard() ? r->starsFor(r->*set.best) : 0;
    r->starcnt = stars;
    stages::addToTotal(set.currStar, stars);
}
