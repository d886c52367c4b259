// Checks a data folder the game wrote: every save file must be read whole (stage lists, endless
// best, settings), no file may have been kept aside as unreadable, and, given the snapshot of an
// earlier check, no record may have gone backwards (a best lower, an open stage locked again).
// Writes the new snapshot when asked. Exit status 0 when all holds, 1 otherwise, 2 on bad usage.
//   savecheck --data DIR/Data [--config lumen.toml] [--previous FILE] [--write FILE]
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/ClsData.h"
#include "game/SettingsFile.h"
#include "engine/AtomicFile.h"
#include "persist/BuildConfig.h"
#include "persist/EndlessFile.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"
#include "persist/StageListFile.h"

namespace {

namespace fs = std::filesystem;

// One line per record: "S 12 0 5000 1" (set, stage, beads cleared, score, open), "E 1234" (endless best).
using Snapshot = std::map<std::string, std::vector<long long>>;

struct Check {
    Snapshot now;
    std::vector<std::string> faults;
    void fault(const std::string& text) { faults.push_back(text); }
};

void checkStageFiles(const std::string& folder, bool setS, Check& check) {
    const int size = setS ? BeadListData::kStageCountS : BeadListData::kStageCountB;
    for (int number = 1; persist::kStagesPerFile * (number - 1) < size; ++number) {
        const std::string path =
            persist::stageListFilePath(folder, setS ? BeadListMgr::DataF_S : BeadListMgr::DataF_B, number);
        if (!engine::fileExists(path)) continue;
        const int first = persist::kStagesPerFile * (number - 1);
        const int count = std::min(persist::kStagesPerFile, size - first);
        const persist::StageFileContent content = persist::readStageListText(
            engine::readWholeFile(path, persist::kMaxStageFileBytes), first, count, ClsData::G_EncryptFlag);
        if (!content.whole()) check.fault(path + ": " + content.firstFault);
        if (content.lines.size() != static_cast<size_t>(count))
            check.fault(path + ": " + std::to_string(content.lines.size()) + " stages of " + std::to_string(count));
        for (const persist::StageListLine& line : content.lines)
            check.now[std::string(setS ? "S " : "B ") + std::to_string(line.stageIdx)] = {
                line.beadclearcount, line.score, line.lockflag ? 1 : 0};
    }
}

void checkEndless(const std::string& folder, Check& check) {
    const std::string path = folder + persist::endlessfile::kFileName;
    if (!engine::fileExists(path)) return;
    const persist::endlessfile::EndlessContent content = persist::endlessfile::readEndlessText(
        engine::readWholeFile(path, persist::endlessfile::kMaxFileBytes), ClsData::G_EncryptFlag);
    if (!content.whole()) check.fault(path + ": " + content.firstFault);
    if (!content.best)
        check.fault(path + ": no best");
    else
        check.now["E"] = {*content.best};
}

void checkSettings(const std::string& folder, Check& check) {
    const std::string path = folder + game::settingsfile::kFileName;
    if (!engine::fileExists(path)) return;
    const game::settingsfile::SettingsContent content =
        game::settingsfile::readSettingsText(engine::readWholeFile(path, game::settingsfile::kMaxFileBytes));
    if (!content.whole()) check.fault(path + ": " + content.firstFault);
    try {
        game::settingsfile::applyText(content.text);
    } catch (const std::exception& e) {
        check.fault(path + ": " + e.what());
    }
}

Snapshot readSnapshot(const std::string& path) {
    Snapshot snapshot;
    std::istringstream in(engine::readWholeFile(path));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind, key;
        fields >> kind;
        key = kind;
        if (kind != "E") {
            std::string idx;
            fields >> idx;
            key += " " + idx;
        }
        std::vector<long long> values;
        for (long long v; fields >> v;) values.push_back(v);
        snapshot[key] = values;
    }
    return snapshot;
}

std::string formatSnapshot(const Snapshot& snapshot) {
    std::string text;
    for (const auto& [key, values] : snapshot) {
        text += key;
        for (long long v : values) text += " " + std::to_string(v);
        text += "\n";
    }
    return text;
}

// Every record of the earlier snapshot is still there, none of its values lower.
void compare(const Snapshot& before, Check& check) {
    for (const auto& [key, old] : before) {
        const auto found = check.now.find(key);
        if (found == check.now.end()) {
            check.fault(key + ": the record is gone");
            continue;
        }
        for (size_t i = 0; i < old.size() && i < found->second.size(); ++i)
            if (found->second[i] < old[i]) check.fault(key + ": went backwards");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, configPath = std::string(LUMEN_SOURCE_DIR) + "/assets/lumen.toml", previous, write;
    CLI::App cli{"Checks the save files of a data folder"};
    cli.add_option("--data", folder, "The game's data folder (DIR/Data)")->required();
    cli.add_option("--config", configPath, "Build configuration holding the key text");
    cli.add_option("--previous", previous, "Snapshot of an earlier check: no record may be lower now");
    cli.add_option("--write", write, "Write this check's snapshot here");
    CLI11_PARSE(cli, argc, argv);
    try {
        persist::BuildConfig::setCurrent(persist::BuildConfig::load(configPath));
        Check check;
        checkStageFiles(folder, true, check);
        checkStageFiles(folder, false, check);
        checkEndless(folder, check);
        checkSettings(folder, check);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
                check.fault(entry.path().string() + ": a file was kept aside as unreadable");
        if (!previous.empty() && engine::fileExists(previous)) compare(readSnapshot(previous), check);
        if (!write.empty()) engine::writeFileAtomically(write, formatSnapshot(check.now));
        for (const std::string& f : check.faults) std::cout << "FAULT " << f << '\n';
        std::cout << check.now.size() << " records, " << check.faults.size() << " faults\n";
        return check.faults.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "savecheck: " << e.what() << '\n';
        return 2;
    }
}
