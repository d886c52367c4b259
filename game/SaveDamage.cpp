#include "game/SaveDamage.h"

#include <exception>

#include "game/ClsData.h"
#include "game/LogMgr.h"

namespace game::savedamage {

SaveFileBytes readSaveFile(const std::string& path, std::size_t maxBytes) {
    SaveFileBytes out;
    if (!engine::fileExists(path)) return out;
    try {
        out.bytes = engine::readWholeFile(path, maxBytes);
        out.state = SaveFileBytes::State::Read;
    } catch (const std::exception& e) {
        out.state = SaveFileBytes::State::Unreadable;
        out.error = e.what();
    }
    return out;
}

bool keepAside(const std::string& path, const std::string& label, const std::string& fault) {
    try {
        const std::string aside = engine::keepAside(path);
        ClsData::G_SaveDataUnreadable = true;
        const auto slash = aside.find_last_of('/');
        LogMgr::Error(label,
                      fault + "; the file was kept as " + aside.substr(slash == std::string::npos ? 0 : slash + 1));
        return true;
    } catch (const std::exception& e) {
        ClsData::G_SaveDataUnreadable = true;
        LogMgr::Error(label, fault + "; " + e.what());
        return false;
    }
}

}  // namespace game::savedamage
