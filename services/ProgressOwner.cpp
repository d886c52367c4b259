#include "services/ProgressOwner.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/AtomicFile.h"
#include "persist/EndlessFile.h"
#include "persist/StageListFile.h"
#include "stages/BeadListMgr.h"

namespace fs = std::filesystem;

namespace services::progressowner {

namespace {

// The names of the progress files a folder can hold, whether they exist or not.
std::vector<std::string> progressFileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const char* stem : {BeadListMgr::DataF_S, BeadListMgr::DataF_B})
        for (int block = 1; block <= persist::kMaxStageFiles; ++block)
            names.push_back(fs::path(persist::stageListFilePath(folder, stem, block)).filename().string());
    names.push_back(std::string(persist::endlessfile::kFileName).substr(1));
    names.push_back(std::string(kFileName).substr(1));
    return names;
}

bool printable(const std::string& text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// FNV-1a of the account text: a folder name of fixed form whatever the account's characters.
std::string folderNameOf(const std::string& account) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : account) hash = (hash ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "KeptProgress-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace

std::optional<std::string> read(const std::string& dataFolder) {
    const std::string path = dataFolder + kFileName;
    if (!engine::fileExists(path)) return std::nullopt;
    std::error_code ec;
    if (fs::file_size(path, ec) > kMaxAccountBytes + 1 || ec) throw OwnerError(path + " is not an account line");
    const std::vector<std::string> lines = engine::splitLines(engine::readWholeFile(path));
    if (lines.size() != 1 || lines.front().empty() || !printable(lines.front()))
        throw OwnerError(path + " is not an account line");
    return lines.front();
}

void write(const std::string& dataFolder, const std::string& account) {
    if (account.empty() || account.size() > kMaxAccountBytes || !printable(account))
        throw OwnerError("not an account to record: '" + account.substr(0, 64) + "'");
    engine::writeFileAtomically(dataFolder + kFileName, account + "\n");
}

bool holdsProgress(const std::string& dataFolder) {
    for (const std::string& name : progressFileNames(dataFolder))
        if (name != std::string(kFileName).substr(1) && engine::fileExists(dataFolder + "/" + name)) return true;
    return false;
}

std::string keptFolder(const std::string& dataFolder, const std::string& account) {
    return dataFolder + "/" + folderNameOf(account);
}

void moveProgress(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) throw OwnerError("cannot make " + to + ": " + ec.message());
    std::vector<std::string> moved;
    for (const std::string& name : progressFileNames(from)) {
        const fs::path source = fs::path(from) / name;
        if (!fs::exists(source, ec)) continue;
        fs::rename(source, fs::path(to) / name, ec);
        if (ec) {
            const std::string problem = "cannot move " + source.string() + " into " + to + ": " + ec.message();
            for (const std::string& back : moved) fs::rename(fs::path(to) / back, fs::path(from) / back, ec);
            throw OwnerError(problem);
        }
        moved.push_back(name);
    }
}

}  // namespace services::progressowner
