#include "game/EndlessBestFile.h"

#include <exception>

#include "engine/AtomicFile.h"
#include "game/BoardHooks.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "game/SaveDamage.h"
#include "game/SaveWriter.h"
#include "persist/EndlessFile.h"

namespace game::endlessfile {

std::string path() { return ClsData::G_RootPAthpersistentDataPath + persist::endlessfile::kFileName; }

void saveBest() {
    static const std::string kLabel = "BeadMgr::FileEndLessSave error=";
    guarded(kLabel, [&] {
        if (ClsData::G_GameMode != gamemode::kEndless || ClsData::G_EndlessCurrScore <= ClsData::G_EndlessHCurrScore)
            return;
        game::boardHooks().setTextStar();
        savewriter::write(
            path(), persist::endlessfile::fileContent(ClsData::G_EndlessCurrScore, ClsData::G_EncryptFlag), kLabel);
    });
}

bool loadBest(const std::string& path, std::int64_t& best) {
    static const std::string kLabel = "BeadMgr::FileEndLessLoad=";
    try {
        const savedamage::SaveFileBytes file = savedamage::readSaveFile(path, persist::endlessfile::kMaxFileBytes);
        if (file.state == savedamage::SaveFileBytes::State::Missing) return false;
        persist::endlessfile::EndlessContent content;
        if (file.state == savedamage::SaveFileBytes::State::Read)
            content = persist::endlessfile::readEndlessText(file.bytes, ClsData::G_EncryptFlag);
        if (content.best) best = *content.best;
        if (file.state == savedamage::SaveFileBytes::State::Read && content.whole()) return true;
        const std::string fault = file.state == savedamage::SaveFileBytes::State::Unreadable
                                      ? file.error
                                      : std::to_string(content.refusedLines) + " line(s) of " + path +
                                            " could not be read, first " + content.firstFault;
        if (savedamage::keepAside(path, kLabel, fault) && content.best)
            savewriter::write(path, persist::endlessfile::fileContent(*content.best, ClsData::G_EncryptFlag), kLabel);
    } catch (const std::exception& e) {
        LogMgr::Error(kLabel, e.what());
    }
    return false;
}

}  // namespace game::endlessfile
