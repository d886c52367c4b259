/*
 * Reads the progress files of a kept folder, turns them into piece strings of the kind the cloud
 * slots hold, and merges those into the progress held now. restore drives it: piecesOf gathers the
 * kept pieces, each slot merges its piece with its local copy, and the results are checked and
 * written in one step before the folder is removed. Reading changes nothing, so a throw on the way
 * leaves the present progress as it was. The readers use the stage lists and the encryption flag
 * held in shared static state, so these must be in place before a restore starts.
 */
#include "services/ReplacedCopy.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "engine/AtomicFile.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"
#include "persist/BeadListData.h"
#include "persist/EndlessFile.h"
#include "persist/StageListFile.h"
#include "services/CloudPieces.h"
#include "services/CloudSlots.h"
#include "services/KeptAside.h"
#include "stages/BeadListMgr.h"
#include "stages/StageLines.h"

namespace fs = std::filesystem;

namespace services::replacedcopy {

namespace {

constexpr const char* kErrorLabel = "GameGoogleManager::RestoreReplacedCopy error=";
// The endless file holds one short line; anything this large is not ours.
constexpr std::uintmax_t kMaxEndlessFileBytes = 64 * 1024;

// The kept copy of a data-folder file: it keeps the file's own name.
fs::path keptFile(const std::string& folder, const std::string& dataFilePath) {
    // Only the last part of the data path counts: "/data/x.txt" with the folder "/data/kept" gives
    // "/data/kept/x.txt".
    return fs::path(folder) / fs::path(dataFilePath).filename();
}

// Gives "" both when the file is absent and when its last line decrypts to nothing, so the caller
// sees no piece in either case.
std::string endlessPieceOf(const std::string& folder) {
    const fs::path path = keptFile(folder, ClsData::G_RootPAthpersistentDataPath + persist::endlessfile::kFileName);
    if (!fs::exists(path)) return "";
    // The size is tested before the read, so an oversized file is not loaded into memory; the
    // throw reaches the handlers in restore.
    if (fs::file_size(path) > kMaxEndlessFileBytes) throw std::runtime_error(path.string() + " is too large");
    std::string last;
    // Each line overwrites the one before, so the last line of the file is the one that counts.
    for (const std::string& line : engine::splitLines(engine::readWholeFile(path.string())))
        last = AesEncryptor::DecryptString(line, ClsData::G_EncryptFlag);
    if (last.empty()) return "";
    (void)parseEndlessPiece(last);  // a line not ours stops the restore before anything changes
    return last;
}

// Builds one record for each stage the game has now, fills in those the kept files give, and packs
// them into one piece. Stages with no kept line keep a default record.
std::string stagePieceOfKept(const std::string& folder, bool setS) {
    const int count =
        setS ? BeadListData::size(BeadListData::G_StageListS) : BeadListData::size(BeadListData::G_StageListB);
    std::vector<stages::StageRecord> records(static_cast<std::size_t>(count));
    bool any = false;
    // File numbers start at 1. If a file held 100 stages and the list 250, files 1 to 3 would
    // start at stages 0, 100 and 200; file 4 would start at 300, so the loop ends.
    for (int number = 1; (number - 1) * persist::kStagesPerFile < count && number <= persist::kMaxStageFiles;
         ++number) {
        const fs::path path = keptFile(folder, BeadListMgr::StageListFilePath(setS, number));
        if (!fs::exists(path)) continue;
        if (fs::file_size(path) > persist::kMaxStageFileBytes)
            throw std::runtime_error(path.string() + " is too large");
        // The last file may be partly filled: in the same example file 3 starts at 200 and is read
        // for min(100, 250 - 200) = 50 stages.
        const int first = (number - 1) * persist::kStagesPerFile;
        const persist::StageFileContent content =
            persist::readStageListText(engine::readWholeFile(path.string()), first,
                                       std::min(persist::kStagesPerFile, count - first), ClsData::G_EncryptFlag);
        // A damaged file is logged but does not stop the restore; the full lines it still gives
        // are used below.
        if (!content.whole()) LogMgr::Error(kErrorLabel, path.string() + ": " + content.firstFault);
        for (const persist::StageListLine& line : content.lines) {
            if (line.kind != persist::StageListLine::Kind::Full) continue;
            records[static_cast<std::size_t>(line.stageIdx)] = {line.score, line.beadclearcount, line.lockflag, ""};
            any = true;
        }
    }
    // The kept lines go with the kept records; the merge takes only those that prove their best.
    const fs::path lines = keptFile(folder, stages::stageLinesPath(setS));
    // The lines file only adds to records, so one that is absent or too large is passed over
    // without an error. A line is attached only where the record differs from a default one.
    if (any && fs::exists(lines) && fs::file_size(lines) <= stages::kMaxLinesFileBytes)
        for (auto& [index, line] : stages::readStageLines(engine::readWholeFile(lines.string()), count).lines)
            if (stages::StageRecord& record = records[static_cast<std::size_t>(index)]; record != stages::StageRecord{})
                record.line = std::move(line);
    stages::trimUnreached(records);
    // Trimming can leave the list empty, so it is tested again here although a full line was
    // found.
    return any && !records.empty() ? stagePieceOf(records) : std::string();
}

}  // namespace

std::string newest(const std::string& dataFolder) {
    // Taking the last entry relies on keptaside::folders listing the oldest folder first.
    const std::vector<std::string> kept = keptaside::folders(dataFolder);
    return kept.empty() ? std::string() : kept.back();
}

std::string keptAt(const std::string& folder) {
    const std::string name = fs::path(folder).filename().string();
    const std::string prefix = keptaside::kFolderPrefix;
    // replaced-YYYYMMDD-HHMMSS, perhaps with "-N" after it
    if (name.size() < prefix.size() + 15 || name.compare(0, prefix.size(), prefix) != 0) return "";
    // Of the 15 characters, 0 to 7 are the date digits, 8 is the dash and 9 to 14 the time. The
    // last two, the seconds, must be digits but are left out of the result.
    const std::string at = name.substr(prefix.size(), 15);
    if (at[8] != '-' || !std::all_of(at.begin(), at.begin() + 8, ::isdigit) ||
        !std::all_of(at.begin() + 9, at.end(), ::isdigit))
        return "";
    return at.substr(0, 4) + "-" + at.substr(4, 2) + "-" + at.substr(6, 2) + " " + at.substr(9, 2) + ":" +
           at.substr(11, 2);
}

std::vector<std::string> piecesOf(const std::string& folder) {
    // Sized by the slot table and indexed by SlotKind, so a slot not filled below keeps "".
    std::vector<std::string> pieces(cloudSlots().size());
    pieces[static_cast<std::size_t>(SlotKind::Endless)] = endlessPieceOf(folder);
    pieces[static_cast<std::size_t>(SlotKind::StagesS)] = stagePieceOfKept(folder, true);
    pieces[static_cast<std::size_t>(SlotKind::StagesB)] = stagePieceOfKept(folder, false);
    return pieces;
}

bool restore(const std::string& folder) {
    try {
        const std::vector<CloudSlot>& slots = cloudSlots();
        const std::vector<std::string> kept = piecesOf(folder);
        std::vector<SlotCopy> local(slots.size());
        std::vector<std::string> merged(slots.size());
        for (std::size_t k = 0; k < slots.size(); ++k) {
            local[k] = slots[k].localCopy();
            // An empty entry marks a slot the kept copy has nothing for; the slot's merge is not
            // called for it.
            merged[k] = kept[k].empty() ? std::string() : slots[k].merge(local[k], SlotCopy{kept[k], 0});
        }
        // checkPieces sees the whole set before restoreTogether gets it, so a piece that fails the
        // check stops the write for the other slots too.
        restoreTogether(checkPieces(merged, local));
    } catch (const PieceCheckError& e) {
        // The two error types that bring their own label are caught ahead of std::exception,
        // because the first handler that matches is the one taken.
        LogMgr::Error(e.label, e.what());
        return false;
    } catch (const FileRewriteError& e) {
        LogMgr::Error(e.label, e.what());
        return false;
    } catch (const std::exception& e) {
        LogMgr::Error(kErrorLabel, e.what());
        return false;
    }
    // Its records are held now; a folder that cannot go is offered again and restores nothing new.
    std::error_code ec;
    // The error_code form reports a failure instead of throwing it: the progress is already
    // restored, so a folder that stays must not turn the result into false.
    fs::remove_all(folder, ec);
    if (ec) LogMgr::Error(kErrorLabel, folder + ": " + ec.message());
    return true;
}

}  // namespace services::replacedcopy
