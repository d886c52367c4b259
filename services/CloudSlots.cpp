#include "services/CloudSlots.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>

#include "engine/AtomicFile.h"
#include "game/ClsData.h"
#include "persist/EndlessFile.h"
#include "game/LogMgr.h"
#include "game/SettingsFile.h"
#include "persist/AesEncryptor.h"
#include "services/CloudPieces.h"
#include "services/ServiceHooks.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"
#include "persist/StageListFile.h"
#include "stages/StageLines.h"
#include "protocol/Bounds.h"
#include "rules/PlayLine.h"
#include "stages/StageSet.h"

namespace services {

namespace {

constexpr const char* kSlotExtension = ".icfg";
// Every stage of a set with a best and a line of the longest kind still fits one slot.
static_assert(static_cast<std::size_t>(BeadListData::kStageCountS) *
                  (persist::kStageLineLength + 2 + rules::kMaxLineText) <=
              protocol::kMaxSlotData);
// The endless and settings files hold one short line; anything this large is not ours.
constexpr std::uintmax_t kMaxOneLineFileBytes = 64 * 1024;

std::string dataFolderPath(const std::string& fileName) { return ClsData::G_RootPAthpersistentDataPath + fileName; }

// "/name.icfg" -> "name.icfg": a slot carries the name of the file it copies.
std::string slotNameOf(const std::string& fileName) { return fileName.substr(fileName.find_first_not_of('/')); }

std::span<BeadListData1> stageTable(bool setS) {
    return setS ? std::span<BeadListData1>(BeadListData::G_StageListS)
                : std::span<BeadListData1>(BeadListData::G_StageListB);
}

// The plain text of the last line of a one-line local file; "" when the file is missing.
std::string lastPlainLineOf(const std::string& fileName) {
    const std::string path = dataFolderPath(fileName);
    if (!engine::fileExists(path)) return "";
    if (std::filesystem::file_size(path) > kMaxOneLineFileBytes)
        throw std::runtime_error(path + " is too large to be a one-line save file");
    std::string last;
    for (const std::string& line : engine::splitLines(engine::readWholeFile(path)))
        last = AesEncryptor::DecryptString(line, ClsData::G_EncryptFlag);
    return last;
}

// When a local file last changed, in milliseconds since the epoch; 0 when it is missing.
std::int64_t changedMsOf(const std::string& fileName) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(dataFolderPath(fileName), ec);
    if (ec) return 0;
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
    // This libc++ (the WebAssembly build's) has no to_sys; its file clock counts from the Unix epoch.
    return std::chrono::duration_cast<std::chrono::milliseconds>(written.time_since_epoch()).count();
#else
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::file_clock::to_sys(written).time_since_epoch())
        .count();
#endif
}

std::string mergeEndless(const SlotCopy& local, const SlotCopy& cloud) {
    if (cloud.piece.empty()) return local.piece;
    const std::int64_t cloudBest = parseEndlessPiece(cloud.piece);
    if (local.piece.empty()) return cloud.piece;
    return persist::endlessfile::formatBest(std::max(parseEndlessPiece(local.piece), cloudBest));
}

std::string mergeSettings(const SlotCopy& local, const SlotCopy& cloud) {
    if (!cloud.piece.empty()) (void)parseSettingsPiece(cloud.piece);  // a piece not ours never wins
    return stages::newerSettings({local.piece, local.changedMs}, {cloud.piece, cloud.changedMs}).line;
}

std::string mergeStagePieces(const SlotCopy& local, const SlotCopy& cloud, bool setS) {
    const int count = BeadListData::size(stageTable(setS));
    // A piece that holds no record at all is not one of ours (a save sends nothing for such a set).
    for (const SlotCopy* copy : {&local, &cloud})
        if (!copy->piece.empty() && parseStageSetPiece(copy->piece, count).records.empty())
            throw CloudPieceError("the stage piece holds no stage");
    std::vector<stages::StageRecord> merged =
        stages::mergeStages(stageRecordsOf(local.piece, setS), stageRecordsOf(cloud.piece, setS),
                            setS ? stages::kMeasureS : stages::kMeasureB);
    stages::trimUnreached(merged);
    return stagePieceOf(merged);
}

// This installation's records of a set: every stage up to the last one reached.
std::vector<stages::StageRecord> localStageRecords(bool setS) {
    std::vector<stages::StageRecord> records;
    for (const BeadListData1& r : stageTable(setS))
        records.push_back({r.score, r.beadclearcount, r.lockflag, r.bestline});
    stages::trimUnreached(records);
    return records;
}

Restore restoreEndless(const std::string& piece) {
    const std::int64_t best = parseEndlessPiece(piece);
    Restore restore;
    restore.files.push_back(
        {dataFolderPath(persist::endlessfile::kFileName),
         AesEncryptor::Encrypt(persist::endlessfile::formatBest(best), ClsData::G_EncryptFlag) + "\n",
         "GameGoogleManager::FileEndLessCloudToGame error="});
    restore.apply = [best] { ClsData::G_EndlessHCurrScore = best; };
    return restore;
}

// The four restored options; language and skin keep their local values.
void setOptions(const SettingsPiece& options) {
    ClsData::G_SoundBgmFlag = options.music;
    ClsData::G_SoundEffectFlag = options.effects;
    ClsData::G_TestMode = options.testMode;
    ClsData::G_NOAdMode = options.noAdverts;
}

Restore restoreSettings(const std::string& piece) {
    const SettingsPiece restored = parseSettingsPiece(piece);
    // The settings line is the app's: it is made from the options in memory, which stay as they
    // are until every file of the load is written.
    const SettingsPiece local{ClsData::G_SoundBgmFlag, ClsData::G_SoundEffectFlag, ClsData::G_TestMode,
                              ClsData::G_NOAdMode};
    setOptions(restored);
    const std::string line = game::settingsfile::formatLine();
    setOptions(local);
    Restore restore;
    restore.files.push_back({dataFolderPath(game::settingsfile::kFileName),
                             AesEncryptor::Encrypt(line, ClsData::G_EncryptFlag) + "\n",
                             "SoundMgr::FileSettingSave error="});
    restore.apply = [restored] {
        setOptions(restored);
        serviceHooks().showRestoredOptions();
    };
    return restore;
}

struct StageResult {
    int beadclearcount = 0;
    int score = 0;
    bool open = false;
    std::string line;
};

// The lines of the piece's records that prove their bests on the stages in memory; another is
// only evidence lost (the best stays), as when the lines file is read.
std::vector<std::string> provenLines(const std::vector<StageResult>& results, bool setS) {
    const stages::StageSet set = setS ? stages::StageSet::S() : stages::StageSet::B();
    std::vector<std::string> lines(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const StageResult& r = results[i];
        const BeadListData1* stage = set.record(static_cast<int>(i));
        if (stage != nullptr && stages::lineReaches(set, *stage, r.line, setS ? r.score : r.beadclearcount))
            lines[i] = r.line;
    }
    return lines;
}

// A load replaces the set: the piece's records, and every later stage as a fresh game has it
// (only the first stage open).
Restore restoreStages(const std::string& text, bool setS) {
    const std::span<BeadListData1> table = stageTable(setS);
    const int count = BeadListData::size(table);
    const StageSetPiece piece = parseStageSetPiece(text, count);
    if (piece.records.empty()) throw CloudPieceError("the stage piece holds no stage");
    auto results = std::make_shared<std::vector<StageResult>>(static_cast<std::size_t>(count));
    if (count > 0) results->front().open = true;
    for (const StageRecordPiece& record : piece.records)
        (*results)[static_cast<std::size_t>(record.stageIdx)] = {record.beadclearcount, record.score, record.open,
                                                                 record.line};
    auto lines = std::make_shared<std::vector<std::string>>(provenLines(*results, setS));

    Restore restore;
    const char* stem = setS ? BeadListMgr::DataF_S : BeadListMgr::DataF_B;
    for (int first = 0, block = 1; first < count && block <= persist::kMaxStageFiles;
         first += persist::kStagesPerFile, ++block) {
        // Every block the piece reaches, and every local file a block of the old progress left.
        const std::string path = persist::stageListFilePath(ClsData::G_RootPAthpersistentDataPath, stem, block);
        if (first >= piece.partCount && !engine::fileExists(path)) continue;
        std::string content;
        const int end = std::min(first + persist::kStagesPerFile, count);
        for (int i = first; i < end; ++i) {
            const StageResult& r = (*results)[static_cast<std::size_t>(i)];
            content += AesEncryptor::Encrypt(
                           persist::formatStageListLine(i, BeadListData1(r.score, r.beadclearcount, r.open, 0)),
                           ClsData::G_EncryptFlag) +
                       "\n";
        }
        restore.files.push_back({path, std::move(content), "BeadListMgr::BeadStageListSave error="});
    }
    // The lines go with the records they prove, in the same rewrite.
    restore.files.push_back(
        {stages::stageLinesPath(setS), stages::stageLinesText(*lines), "BeadListMgr::StageLineSave error="});
    restore.apply = [results, lines, setS] {
        const std::span<BeadListData1> records = stageTable(setS);
        int stars = 0;
        int lockStage = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            BeadListData1& record = records[i];
            const StageResult& r = (*results)[i];
            record.beadclearcount = r.beadclearcount;
            record.score = r.score;
            record.lockflag = r.open;
            record.bestline = (*lines)[i];
            if (r.open) lockStage = static_cast<int>(i);
            // As in the stage-file recount: a stage without definition has no thresholds and earns nothing.
            record.starcnt = record.hasBoard() ? record.starsFor(setS ? record.score : record.beadclearcount) : 0;
            stars += record.starcnt;
        }
        (setS ? ClsData::G_CurrStarS : ClsData::G_CurrStarB) = stars;
        (setS ? ClsData::G_LockStageS : ClsData::G_LockStageB) = lockStage;
    };
    return restore;
}

std::vector<CloudSlot> makeSlots() {
    const auto stageSlot = [](bool setS) {
        return CloudSlot{
            std::string(setS ? BeadListMgr::DataF_S : BeadListMgr::DataF_B) + kSlotExtension,
            [setS] {
                return SlotCopy{stageSetPiece(setS), 0};
            },
            [setS](const SlotCopy& local, const SlotCopy& cloud) { return mergeStagePieces(local, cloud, setS); },
            [setS](const std::string& piece) { return restoreStages(piece, setS); },
            setS ? "GameGoogleManager::FileBeadStageSListCloudToGame="
                 : "GameGoogleManager::FileBeadStageBListCloudToGame="};
    };
    return {
        CloudSlot{slotNameOf(persist::endlessfile::kFileName),
                  [] {
                      return SlotCopy{endlessPiece(), 0};
                  },
                  mergeEndless, restoreEndless, "GameGoogleManager::OnSavedGameDataRead Error="},
        CloudSlot{slotNameOf(game::settingsfile::kFileName),
                  [] {
                      return SlotCopy{settingsPiece(), changedMsOf(game::settingsfile::kFileName)};
                  },
                  mergeSettings, restoreSettings, "GameGoogleManager::OnSavedGameDataRead Error="},
        stageSlot(true),
        stageSlot(false),
    };
}

}  // namespace

const std::vector<CloudSlot>& cloudSlots() {
    static const std::vector<CloudSlot> slots = makeSlots();
    return slots;
}

const CloudSlot& cloudSlot(SlotKind kind) { return cloudSlots()[static_cast<std::size_t>(kind)]; }

std::string endlessPiece() {
    try {
        return lastPlainLineOf(persist::endlessfile::kFileName);
    } catch (const std::exception& e) {
        LogMgr::Error("BeadMgr::FileEndLessLoadToCloud=", e.what());
        return "";
    }
}

std::string settingsPiece() {
    try {
        return lastPlainLineOf(game::settingsfile::kFileName);
    } catch (const std::exception& e) {
        LogMgr::Error("ClsStart::FileSettingLoadToCloud=", e.what());
        return "";
    }
}

std::string stageSetPiece(bool setS) {
    try {
        return stagePieceOf(localStageRecords(setS));
    } catch (const std::exception& e) {
        LogMgr::Error(setS ? "GameGoogleManager::FileBeadStageListLoadToCloudS error="
                           : "GameGoogleManager::FileBeadStageListLoadToCloudB error=",
                      e.what());
        return "";
    }
}

std::vector<Restore> checkPieces(const std::vector<std::string>& pieces, const std::vector<SlotCopy>& local) {
    const std::vector<CloudSlot>& slots = cloudSlots();
    std::vector<Restore> restores;
    for (std::size_t k = 0; k < slots.size() && k < pieces.size(); ++k) {
        if (pieces[k].empty() || (k < local.size() && pieces[k] == local[k].piece)) continue;  // nothing here changes
        try {
            restores.push_back(slots[k].check(pieces[k]));
        } catch (const std::exception& e) {
            throw PieceCheckError(slots[k].checkErrorLabel, e.what());
        }
    }
    return restores;
}

std::vector<FileRewrite> filesOf(const std::vector<Restore>& restores) {
    std::vector<FileRewrite> files;
    for (const Restore& restore : restores) files.insert(files.end(), restore.files.begin(), restore.files.end());
    return files;
}

void restoreTogether(const std::vector<Restore>& restores) {
    rewriteTogether(filesOf(restores));
    for (const Restore& restore : restores) restore.apply();
    serviceHooks().reloadStageLists();
    serviceHooks().refreshStarSummary();
}

std::vector<stages::StageRecord> stageRecordsOf(const std::string& piece, bool setS) {
    std::vector<stages::StageRecord> records;
    if (piece.empty()) return records;
    const stages::StageSet set = setS ? stages::StageSet::S() : stages::StageSet::B();
    for (const StageRecordPiece& r : parseStageSetPiece(piece, set.size()).records) {
        stages::StageRecord record{r.score, r.beadclearcount, r.open, r.line};
        const BeadListData1* stage = set.record(static_cast<int>(records.size()));
        if (stage == nullptr || !stages::lineReaches(set, *stage, r.line, setS ? r.score : r.beadclearcount))
            record.line.clear();
        records.push_back(std::move(record));
    }
    return records;
}

std::string stagePieceOf(const std::vector<stages::StageRecord>& records) {
    std::string piece;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const stages::StageRecord& r = records[i];
        piece += stagePart(static_cast<int>(i), r.score, r.beadclearcount, r.open, r.line);
        piece += ' ';
    }
    return piece;
}

int starsOfPiece(const std::string& piece, bool setS) {
    const std::span<BeadListData1> table = stageTable(setS);
    const std::vector<stages::StageRecord> records = stageRecordsOf(piece, setS);
    int stars = 0;
    for (std::size_t i = 0; i < records.size() && i < table.size(); ++i) {
        const BeadListData1& stage = table[i];
        if (stage.hasBoard()) stars += stage.starsFor(setS ? records[i].score : records[i].beadclearcount);
    }
    return stars;
}

std::int64_t localProgressChangedMs() {
    std::int64_t newest =
        std::max(changedMsOf(persist::endlessfile::kFileName), changedMsOf(game::settingsfile::kFileName));
    const std::string& folder = ClsData::G_RootPAthpersistentDataPath;
    for (const char* stem : {BeadListMgr::DataF_S, BeadListMgr::DataF_B})
        for (int block = 1; block <= persist::kMaxStageFiles; ++block) {
            const std::string path = persist::stageListFilePath(folder, stem, block);
            if (!engine::fileExists(path)) break;
            newest = std::max(newest, changedMsOf(path.substr(folder.size())));
        }
    return newest;
}

void rewriteTogether(const std::vector<FileRewrite>& files) {
    // A staged name holds ".tmp-", so one left by a killed process is swept away at the next start.
    const auto staged = [](const FileRewrite& file) { return file.path + ".tmp-cloud"; };
    std::size_t done = 0;
    try {
        for (; done < files.size(); ++done) engine::writeFileAtomically(staged(files[done]), files[done].content);
    } catch (const std::exception& e) {
        for (std::size_t k = 0; k < done; ++k) std::remove(staged(files[k]).c_str());
        throw FileRewriteError(files[done].errorLabel, e.what());
    }
    for (const FileRewrite& file : files) {
        std::error_code ec;
        std::filesystem::rename(staged(file), file.path, ec);
        if (ec) throw FileRewriteError(file.errorLabel, "cannot rename into " + file.path + ": " + ec.message());
    }
}

bool restoreStageSet(const std::string& piece, bool setS) {
    const CloudSlot& slot = cloudSlot(setS ? SlotKind::StagesS : SlotKind::StagesB);
    Restore restore;
    try {
        restore = slot.check(piece);
    } catch (const std::exception& e) {
        LogMgr::Error(slot.checkErrorLabel, e.what());
        return false;
    }
    try {
        rewriteTogether(restore.files);
    } catch (const FileRewriteError& e) {
        LogMgr::Error(e.label, e.what());
        return false;
    }
    restore.apply();
    serviceHooks().reloadStageLists();
    return true;
}

}  // namespace services
