#include "game/BeadLogFile.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/AtomicFile.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"

namespace game::beadlog {

std::string filePath(const std::vector<std::string>& lines, const std::string& kind) {
    return ClsData::G_RootPAthpersistentDataPath + "/Bead" + (lines.empty() ? "" : lines.front()) + kind + ".icfg";
}

void save(const std::vector<std::string>& lines, const std::string& kind, size_t layoutSize) {
    try {
        if (lines.empty()) throw std::runtime_error("the bead log has no first line");
        const std::string& first = lines.front();
        const bool digitsOnly = std::all_of(first.begin(), first.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (first.size() != layoutSize || !digitsOnly)
            throw std::runtime_error("the first bead-log line is not a board layout");
        const bool kindIsWord = !kind.empty() && std::all_of(kind.begin(), kind.end(), [](char ch) {
            return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        });
        if (!kindIsWord) throw std::runtime_error("bead-log kind '" + kind + "' is not a word");

        std::string content;
        for (const std::string& line : lines) content += line + "\n";
        content += "Score=" + std::to_string(ClsData::G_CurrScore) + "\n";
        content += "Count=" + std::to_string(ClsData::G_CurrBeadClearCount) + "\n";
        engine::writeFileAtomically(filePath(lines, kind), content);
    } catch (const std::exception& e) {
        LogMgr::Error("BeadMgr::SaveBeadLogData error=", e.what());
    }
}

}  // namespace game::beadlog
