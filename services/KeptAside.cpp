/*
 * Copies files into a fresh dated subfolder, finds such subfolders again by their name prefix and
 * deletes them. keepAside either returns its new folder or throws after trying to remove it. No
 * state is held between calls: folders reads the disk each time, and dropAll works through the
 * list it returns.
 */
#include "services/KeptAside.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "engine/AtomicFile.h"
#include "game/LogMgr.h"

namespace fs = std::filesystem;

namespace services::keptaside {

namespace {

std::string folderName(std::int64_t nowMs) {
    // Whole seconds only: 1500 and 1999 both become second 1 and so give the same name.
    const std::time_t at = static_cast<std::time_t>(nowMs / 1000);
    std::tm local{};
    localtime_r(&at, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(kFolderPrefix) + text;
}

}  // namespace

std::string keepAside(const std::string& dataFolder, const std::vector<std::string>& paths, std::int64_t nowMs) {
    // Two replacements within a second get folders of their own.
    std::string folder = (fs::path(dataFolder) / folderName(nowMs)).string();
    // The count starts at 2, so the second folder of one second ends in "-2" and the third in
    // "-3".
    for (int n = 2; fs::exists(folder); ++n)
        folder = (fs::path(dataFolder) / (folderName(nowMs) + "-" + std::to_string(n))).string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot make " + folder + ": " + ec.message());
    try {
        for (const std::string& path : paths) {
            if (!engine::fileExists(path)) continue;
            engine::writeFileAtomically((fs::path(folder) / fs::path(path).filename()).string(),
                                        engine::readWholeFile(path));
        }
    } catch (const std::exception& e) {
        // Passing ec keeps a failed removal from throwing in place of the error reported below.
        fs::remove_all(folder, ec);
        throw std::runtime_error(std::string("cannot keep the replaced progress aside: ") + e.what());
    }
    return folder;
}

std::vector<std::string> folders(const std::string& dataFolder) {
    std::vector<std::string> found;
    std::error_code ec;
    // With ec, a data folder that cannot be opened gives an empty list instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) == 0 && entry.is_directory(ec)) found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void dropAll(const std::string& dataFolder) {
    for (const std::string& folder : folders(dataFolder)) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (ec) LogMgr::Error("GameGoogleManager::DropReplacedCopy error=", folder + ": " + ec.message());
    }
}

}  // namespace services::keptaside
