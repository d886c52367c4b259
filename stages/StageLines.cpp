#include "stages/StageLines.h"

#include <cstdio>
#include <exception>

#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "game/SaveDamage.h"
#include "game/SaveWriter.h"
#include "persist/AesEncryptor.h"
#include "rules/PlayLine.h"

namespace stages {

namespace {

constexpr const char* kLoadLabel = "StageLines::Load error=";

}  // namespace

LineFigures figuresOf(const BeadListData1& stage, const std::string& line) {
    const auto presses = rules::decodeLine(line);
    if (!presses || !stage.hasBoard()) return {};
    const rules::PlayLineReplay replay = rules::replayLine(stage.beaddata, *presses);
    if (!replay.ok()) return {};
    return {replay.score, replay.beadsCleared};
}

bool lineReaches(const StageSet& set, const BeadListData1& stage, const std::string& line, int best) {
    if (line.empty()) return false;
    const LineFigures figures = figuresOf(stage, line);
    if (!figures.valid()) return false;
    return (set.best == &BeadListData1::score ? figures.score : figures.beadsCleared) == best;
}

bool lineProvesBest(const StageSet& set, const BeadListData1& stage) {
    return lineReaches(set, stage, stage.bestline, stage.*set.best);
}

std::string stageLinesPath(bool setS) {
    return ClsData::G_RootPAthpersistentDataPath + (setS ? "/StageLine_S.icfg" : "/StageLine_B.icfg");
}

std::string stageLinesText(const std::vector<std::string>& lines) {
    std::string content;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        char index[8];
        std::snprintf(index, sizeof index, "%04d", static_cast<int>(i));
        content += AesEncryptor::Encrypt(std::string(index) + " " + lines[i], ClsData::G_EncryptFlag);
        content += '\n';
    }
    return content;
}

bool saveStageLines(bool setS, const std::string& label) {
    const StageSet set = setS ? StageSet::S() : StageSet::B();
    std::vector<std::string> lines;
    for (int i = 0; i < set.size(); ++i) lines.push_back(set.record(i)->bestline);
    return game::savewriter::write(stageLinesPath(setS), stageLinesText(lines), label);
}

StageLinesRead readStageLines(const std::string& text, int stageCount) {
    StageLinesRead read;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string cipher = text.substr(at, end - at);
        at = end + 1;
        if (cipher.empty()) continue;
        std::string plain;
        try {
            plain = AesEncryptor::DecryptString(cipher, ClsData::G_EncryptFlag);
        } catch (const std::exception&) {
            ++read.dropped;
            continue;
        }
        int index = -1;
        if (plain.size() < 5 || plain[4] != ' ' || std::sscanf(plain.c_str(), "%4d", &index) != 1 || index < 0 ||
            index >= stageCount) {
            ++read.dropped;
            continue;
        }
        read.lines.emplace_back(index, plain.substr(5));
    }
    return read;
}

int loadStageLines(bool setS) {
    const StageSet set = setS ? StageSet::S() : StageSet::B();
    for (int i = 0; i < set.size(); ++i) set.record(i)->bestline.clear();
    const std::string path = stageLinesPath(setS);
    try {
        const game::savedamage::SaveFileBytes file = game::savedamage::readSaveFile(path, kMaxLinesFileBytes);
        if (file.state != game::savedamage::SaveFileBytes::State::Read) {
            if (file.state == game::savedamage::SaveFileBytes::State::Unreadable)
                LogMgr::Error(kLoadLabel, path + ": " + file.error);
            return 0;
        }
        StageLinesRead read = readStageLines(std::string(file.bytes.begin(), file.bytes.end()), set.size());
        int taken = 0;
        for (auto& [index, line] : read.lines) {
            BeadListData1& stage = *set.record(index);
            stage.bestline = std::move(line);
            if (lineProvesBest(set, stage)) {
                ++taken;
            } else {
                stage.bestline.clear();
                ++read.dropped;
            }
        }
        // Lines that prove nothing are only evidence lost (the bests stay): said once, not kept aside.
        if (read.dropped > 0)
            LogMgr::Error(kLoadLabel, path + ": " + std::to_string(read.dropped) +
                                          " line(s) dropped: unreadable, or not the line of the stage's best");
        return taken;
    } catch (const std::exception& e) {
        LogMgr::Error(kLoadLabel, e.what());
        return 0;
    }
}

}  // namespace stages
