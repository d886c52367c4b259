// GameGoogleManager: the cloud copy of the progress. Saving sends the endless, settings, S-set and
// B-set pieces to their slots one after the other; loading reads the four slots, applies each
// piece and rewrites the matching local files. Each flow is advanced only by the completions of
// the saved-games service; CloudSaveData holds its step (1-4 next slot, 5 done, 9 failed).
#include <chrono>
#include <ctime>
#include <stdexcept>

#include "game/SettingsFile.h"
#include "engine/AtomicFile.h"
#include "game/ClsData.h"
#include "persist/EndlessFile.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"
#include "services/CloudPieces.h"
#include "services/GameCalls.h"
#include "services/GameGoogleManager.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"
#include "persist/StageListFile.h"

namespace gc = services::gamecalls;
using services::SavedGameMetadata;
using services::SavedGameRequestStatus;

namespace {

constexpr int kLastStageFileStart = stages::kStagesPerFile * stages::kMaxStageFiles;  // 20000

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Milliseconds since local midnight: the played time written with every slot.
std::int64_t timeOfDayMs() {
    using namespace std::chrono;
    const std::tm local = localNow();
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + ms;
}

std::string dateTimeText() {
    const std::tm local = localNow();
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string dataFolderPath(const std::string& fileName) { return ClsData::G_RootPAthpersistentDataPath + fileName; }

}  // namespace

// ---- Starting and advancing the flows

void GameGoogleManager::SaveToCloudStart() {
    if (Cloudflag) return;
    Cloudflag = true;
    if (CheckLogin()) {
        CloudSaveData = 1;
        gc::showCloudSaveLoading(true);
        SaveToCloud();
    } else {
        SignIn();
        Cloudflag = false;
    }
}

void GameGoogleManager::LoadFromCloudStart() {
    if (Cloudflag) return;
    Cloudflag = true;
    if (CheckLogin()) {
        CloudSaveData = 1;
        gc::showCloudLoadLoading(true);
        LoadFromCloud();
    } else {
        SignIn();
        Cloudflag = false;
    }
}

void GameGoogleManager::SaveToCloud() {
    while (true) {
        if (CloudSaveData == kCloudFailed) {
            Cloudflag = false;
            gc::showCloudSaveLoading(false);
            gc::showCloudSaveMessage(true);
            return;
        }
        if (CloudSaveData >= kCloudAllDone) {
            Cloudflag = false;
            gc::showCloudSaveLoading(false);
            return;
        }
        const std::string name = GetFileName();
        if (name.empty()) continue;  // its local file is missing: nothing to send
        OpenSavedGame(name, true);
        return;
    }
}

void GameGoogleManager::LoadFromCloud() {
    if (CloudSaveData == kCloudFailed) {
        Cloudflag = false;
        gc::showCloudLoadLoading(false);
        gc::showCloudLoadMessage(true);
        return;
    }
    if (CloudSaveData >= kCloudAllDone) {
        Cloudflag = false;
        gc::showCloudLoadLoading(false);
        gc::returnToMenu();
        return;
    }
    OpenSavedGame(GetFileNameLoad(), false);
}

void GameGoogleManager::endSaveWithFailure() {
    CloudSaveData = kCloudFailed;
    SaveToCloud();
}

void GameGoogleManager::endLoadWithFailure() {
    CloudSaveData = kCloudFailed;
    LoadFromCloud();
}

std::string GameGoogleManager::GetFileName() {
    const int step = CloudSaveData++;
    switch (step) {
        case 1: return FileCheck(kSlotEndless) ? kSlotEndless : "";
        case 2: return FileCheck(kSlotSettings) ? kSlotSettings : "";
        case 3: return kSlotStagesS;
        case 4: return kSlotStagesB;
        default: return "";
    }
}

std::string GameGoogleManager::GetFileNameLoad() {
    const int step = CloudSaveData++;
    switch (step) {
        case 1: return kSlotEndless;
        case 2: return kSlotSettings;
        case 3: return kSlotStagesS;
        case 4: return kSlotStagesB;
        default: return "";
    }
}

bool GameGoogleManager::FileCheck(const std::string& Fnm) const {
    try {
        return engine::fileExists(ClsData::G_RootPAthpersistentDataPath + "/" + Fnm);
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::FileCheck=", e.what());
        return false;
    }
}

void GameGoogleManager::OpenSavedGame(const std::string& filename, bool bSave) {
    try {
        if (!client) throw std::runtime_error("no game-services client");
        services::OpenCallback done;
        if (bSave) {
            done = [this](SavedGameRequestStatus s, const SavedGameMetadata& g) { OnSavedGameOpenedToSave(s, g); };
        } else {
            done = [this](SavedGameRequestStatus s, const SavedGameMetadata& g) { OnSavedGameOpenedToRead(s, g); };
        }
        client->openWithAutomaticConflictResolution(filename, services::DataSource::ReadCacheOrNetwork,
                                                    services::ConflictResolutionStrategy::UseLongestPlaytime,
                                                    std::move(done));
    } catch (const std::exception&) {
        // No log line here: the flow that asked for the slot ends as a failure.
        if (bSave) {
            endSaveWithFailure();
        } else {
            endLoadWithFailure();
        }
    }
}

// ---- Saving

void GameGoogleManager::OnSavedGameOpenedToSave(SavedGameRequestStatus status, const SavedGameMetadata& game) {
    try {
        if (status != SavedGameRequestStatus::Success) {
            endSaveWithFailure();
            return;
        }
        std::string piece;
        switch (CloudSaveData) {  // already moved past the slot just opened
            case 2: piece = FileEndLessLoadToCloud(); break;
            case 3: piece = FileSettingLoadToCloud(); break;
            case 4: piece = FileBeadStageListLoadToCloudS(); break;
            case 5: piece = FileBeadStageListLoadToCloudB(); break;
            default: break;
        }
        if (piece.empty()) {
            SaveToCloud();
            return;
        }
        SaveGame(game, StringToBytes(piece), timeOfDayMs());
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::OnSavedGameOpenedToSave=", e.what());
        endSaveWithFailure();
    }
}

void GameGoogleManager::SaveGame(const SavedGameMetadata& game, const std::vector<std::uint8_t>& savedData,
                                 std::int64_t totalPlaytimeMs) {
    try {
        if (!client) throw std::runtime_error("no game-services client");
        services::SavedGameMetadataUpdate update;
        update.playedTime = std::chrono::milliseconds(totalPlaytimeMs);
        update.description = "Saved game at " + dateTimeText();
        client->commitUpdate(game, update, savedData, [this](SavedGameRequestStatus s, const SavedGameMetadata& g) {
            OnSavedGameWritten(s, g);
        });
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::SaveGame=", e.what());
        endSaveWithFailure();
    }
}

void GameGoogleManager::OnSavedGameWritten(SavedGameRequestStatus status, const SavedGameMetadata& game) {
    (void)game;
    try {
        if (status != SavedGameRequestStatus::Success) CloudSaveData = kCloudFailed;
        SaveToCloud();
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::OnSavedGameWritten=", e.what());
        endSaveWithFailure();
    }
}

// ---- Loading

void GameGoogleManager::OnSavedGameOpenedToRead(SavedGameRequestStatus status, const SavedGameMetadata& game) {
    try {
        if (status == SavedGameRequestStatus::Success) {
            LoadGameData(game);
        } else {
            endLoadWithFailure();
        }
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::OnSavedGameOpenedToRead Error=", e.what());
        endLoadWithFailure();
    }
}

void GameGoogleManager::LoadGameData(const SavedGameMetadata& game) {
    try {
        if (!client) throw std::runtime_error("no game-services client");
        client->readBinaryData(game, [this](SavedGameRequestStatus s, const std::vector<std::uint8_t>& data) {
            OnSavedGameDataRead(s, data);
        });
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::LoadGameData Error=", e.what());
        endLoadWithFailure();
    }
}

void GameGoogleManager::OnSavedGameDataRead(SavedGameRequestStatus status, const std::vector<std::uint8_t>& data) {
    try {
        if (status != SavedGameRequestStatus::Success) {
            endLoadWithFailure();
            return;
        }
        applyLoadedPiece(BytesToString(data));
        LoadFromCloud();
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::OnSavedGameDataRead Error=", e.what());
        endLoadWithFailure();
    }
}

void GameGoogleManager::applyLoadedPiece(const std::string& text) {
    switch (CloudSaveData) {  // already moved past the slot just read
        case 2: applyEndlessPiece(text); break;
        case 3: applySettingsPiece(text); break;
        // A rejected stage-set piece was logged by its reader; it ends the load as a failure.
        case 4:
            if (!FileBeadStageSListCloudToGame(text)) CloudSaveData = kCloudFailed;
            break;
        case 5:
            if (!FileBeadStageBListCloudToGame(text)) CloudSaveData = kCloudFailed;
            break;
        default: break;
    }
}

void GameGoogleManager::applyEndlessPiece(const std::string& text) {
    ClsData::G_EndlessHCurrScore = services::parseEndlessPiece(text);
    FileEndLessCloudToGame();
}

void GameGoogleManager::applySettingsPiece(const std::string& text) {
    // Language and skin keep their local values.
    const services::SettingsPiece settings = services::parseSettingsPiece(text);
    ClsData::G_SoundBgmFlag = settings.music;
    ClsData::G_SoundEffectFlag = settings.effects;
    ClsData::G_TestMode = settings.testMode;
    ClsData::G_NOAdMode = settings.noAdverts;
    gc::saveSettingsFile();
}

// ---- Pieces of the cloud copy

std::string GameGoogleManager::lastPlainLineOf(const std::string& fileName) const {
    const std::string path = dataFolderPath(fileName);
    if (!engine::fileExists(path)) return "";
    std::string last;
    for (const std::string& line : engine::splitLines(engine::readWholeFile(path))) last = AesEncryptor::DecryptString(line);
    return last;
}

std::string GameGoogleManager::FileEndLessLoadToCloud() {
    try {
        return lastPlainLineOf(endlessfile::kFileName);
    } catch (const std::exception& e) {
        LogMgr::Error("BeadMgr::FileEndLessLoadToCloud=", e.what());
        return "";
    }
}

std::string GameGoogleManager::FileSettingLoadToCloud() {
    try {
        return lastPlainLineOf(settingsfile::kFileName);
    } catch (const std::exception& e) {
        LogMgr::Error("ClsStart::FileSettingLoadToCloud=", e.what());
        return "";
    }
}

std::string GameGoogleManager::FileBeadStageListLoadToCloudS() {
    try {
        return services::buildStageSetPiece(BeadListData::G_StageListS);
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::FileBeadStageListLoadToCloudS error=", e.what());
        return "";
    }
}

std::string GameGoogleManager::FileBeadStageListLoadToCloudB() {
    try {
        return services::buildStageSetPiece(BeadListData::G_StageListB);
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::FileBeadStageListLoadToCloudB error=", e.what());
        return "";
    }
}

// ---- Restoring

void GameGoogleManager::FileEndLessCloudToGame() {
    try {
        gc::refreshStarSummary();
        const std::string line = AesEncryptor::Encrypt(endlessfile::formatBest(ClsData::G_EndlessHCurrScore));
        engine::writeFileAtomically(dataFolderPath(endlessfile::kFileName), line + "\n");
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::FileEndLessCloudToGame error=", e.what());
    }
}

bool GameGoogleManager::FileBeadStageSListCloudToGame(const std::string& tmpstr) {
    try {
        return applyStageSetPiece(tmpstr, true);
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::FileBeadStageSListCloudToGame=", e.what());
        return false;
    }
}

bool GameGoogleManager::FileBeadStageBListCloudToGame(const std::string& tmpstr) {
    try {
        return applyStageSetPiece(tmpstr, false);
    } catch (const std::exception& e) {
        LogMgr::Error("GameGoogleManager::FileBeadStageBListCloudToGame=", e.what());
        return false;
    }
}

bool GameGoogleManager::applyStageSetPiece(const std::string& tmpstr, bool setS) {
    const std::span<BeadListData1> table = setS ? std::span<BeadListData1>(BeadListData::G_StageListS)
                                                : std::span<BeadListData1>(BeadListData::G_StageListB);
    // The whole piece is read before any record changes, so a damaged piece changes nothing.
    const services::StageSetPiece piece = services::parseStageSetPiece(tmpstr, BeadListData::size(table));
    int stars = 0;
    int lockStage = setS ? ClsData::G_LockStageS : ClsData::G_LockStageB;
    for (const services::StageRecordPiece& part : piece.records) {
        BeadListData1& record = table[static_cast<std::size_t>(part.stageIdx)];
        record.beadclearcount = part.beadclearcount;
        record.score = part.score;
        record.lockflag = part.open;
        if (part.open) lockStage = part.stageIdx;
        // As in the stage-file recount: a stage without definition has no thresholds and earns nothing.
        record.starcnt = record.hasBoard() ? record.starsFor(setS ? record.score : record.beadclearcount) : 0;
        stars += record.starcnt;
    }
    (setS ? ClsData::G_CurrStarS : ClsData::G_CurrStarB) = stars;
    (setS ? ClsData::G_LockStageS : ClsData::G_LockStageB) = lockStage;
    for (int start = 0; start < piece.partCount; start += stages::kStagesPerFile)
        FileBeadStageListCloudToGameSave(start, setS ? 1 : 2);
    return true;
}

void GameGoogleManager::FileBeadStageListCloudToGameSave(int cstageidx, int Gmode) {
    try {
        if (cstageidx < 0 || cstageidx >= kLastStageFileStart || (Gmode != 1 && Gmode != 2)) return;
        const bool setS = Gmode == 1;
        const std::span<BeadListData1> table = setS ? std::span<BeadListData1>(BeadListData::G_StageListS)
                                                    : std::span<BeadListData1>(BeadListData::G_StageListB);
        const int block = cstageidx / stages::kStagesPerFile + 1;
        const int first = (block - 1) * stages::kStagesPerFile;
        const int end = std::min(first + stages::kStagesPerFile, BeadListData::size(table));
        if (first >= end) return;  // a block past the end of the set has no stages to write
        std::string content;
        for (int i = first; i < end; ++i)
            content += AesEncryptor::Encrypt(stages::formatStageListLine(i, table[static_cast<std::size_t>(i)])) + "\n";
        const std::string path = stages::stageListFilePath(ClsData::G_RootPAthpersistentDataPath,
                                                           setS ? BeadListMgr::DataF_S : BeadListMgr::DataF_B, block);
        engine::writeFileAtomically(path, content);
    } catch (const std::exception& e) {
        LogMgr::Error("BeadListMgr::BeadStageListSave error=", e.what());
    }
}

std::vector<std::uint8_t> GameGoogleManager::StringToBytes(const std::string& text) { return services::utf8Bytes(text); }

std::string GameGoogleManager::BytesToString(const std::vector<std::uint8_t>& bytes) { return services::utf8Text(bytes); }
