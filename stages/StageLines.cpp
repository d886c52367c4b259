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

constexpr std::size_t kMaxLinesFileBytes = 4u << 20;  // a line per stage, enciphered, with room
constexpr const char* kLoadLabel = "StageLines::Load error=";

}  // namespace

LineFigures figuresOf(const BeadListData1& stage, const std::string& line) {
    const auto presses = rules::decodeLine(line);
    if (!presses || !stage.hasBoard()) return {};
    const rules::PlayLineReplay replay = rules::replayLine(stage.beaddata, *presses);
    if (!replay.ok()) return {};
    return {replay.score, replay.beadsCleared};
}

bool lineProvesBest(const StageSet& set, const BeadListData1& stage) {
    if (stage.bestline.empty()) return false;
    const LineFigures figures = figuresOf(stage, stage.bestline);
    if (!figures.valid()) return false;
    return (set.best == &BeadListData1::score ? figures.score : figures.beadsCleared) == stage.*set.best;
}

std::string stageLinesPath(bool setS) {
    return ClsData::G_RootPAthpersistentDataPath + (setS ? "/StageLine_S.icfg" : "/StageLine_B.icfg");
}

bool saveStageLines(bool setS, const std::string& label) {
    const StageSet set = setS ? StageSet::S() : StageSet::B();
    std::string content;
    for (int i = 0; i < set.size(); ++i) {
        const BeadListData1& stage = *set.record(i);
        if (stage.bestline.empty()) continue;
        char index[8];
        std::snprintf(index, sizeof index, "%04d", i);
        content += AesEncryptor::Encrypt(std::string(index) + " " + stage.bestline, ClsData::G_EncryptFlag);
        content += '\n';
    }
    return savewriter::write(stageLinesPath(setS), content, label);
}

int loadStageLines(bool setS) {
    const StageSet set = setS ? StageSet::S() : StageSet::B();
    for (int i = 0; i < set.size(); ++i) set.record(i)->bestline.clear();
    const std::string path = stageLinesPath(setS);
    try {
        const savedamage::SaveFileBytes file = savedamage::readSaveFile(path, kMaxLinesFileBytes);
        if (file.state != savedamage::SaveFileBytes::State::Read) {
            if (file.state == savedamage::SaveFileBytes::State::Unreadable)
                LogMgr::Error(kLoadLabel, path + ": " + file.error);
            return 0;
        }
        const std::string text(file.bytes.begin(), file.bytes.end());
        int taken = 0, dropped = 0;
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
                ++dropped;
                continue;
            }
            int index = -1;
            if (plain.size() < 5 || plain[4] != ' ' || std::sscanf(plain.c_str(), "%4d", &index) != 1) {
                ++dropped;
                continue;
            }
            BeadListData1* stage = set.record(index);
            if (stage == nullptr) {
                ++dropped;
                continue;
            }
            stage->bestline = plain.substr(5);
            if (lineProvesBest(set, *stage)) {
                ++taken;
            } else {
                stage->bestline.clear();
                ++dropped;
            }
        }
        // Lines that prove nothing are only evidence lost (the bests stay): said once, not kept aside.
        if (dropped > 0)
            LogMgr::Error(kLoadLabel, path + ": " + std::to_string(dropped) +
                                          " line(s) dropped: unreadable, or not the line of the stage's best");
        return taken;
    } catch (const std::exception& e) {
        LogMgr::Error(kLoadLabel, e.what());
        return 0;
    }
}

}  // namespace stages
