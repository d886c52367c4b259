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
        game::savewriter::write(
            path(), persist::endlessfile::fileContent(ClsData::G_EndlessCurrScore, ClsData::G_EncryptFlag), kLabel);
    });
}

bool loadBest(const std::string& path, std::int64_t& best) {
    static const std::string kLabel = "BeadMgr::FileEndLessLoad=";
    try {
        const game::savedamage::SaveFileBytes file =
            game::savedamage::readSaveFile(path, persist::endlessfile::kMaxFileBytes);
        if (file.state == game::savedamage::SaveFileBytes::State::Missing) return false;
        persist::endlessfile::EndlessContent content;
        if (file.state == game::savedamage::SaveFileBytes::State::Read)
            content = persist::endlessfile::readEndlessText(file.bytes, ClsData::G_EncryptFlag);
        if (content.best) best = *content.best;
        if (file.state == game::savedamage::SaveFileBytes::State::Read && content.whole()) return true;
        const std::string fault = file.state == game::savedamage::SaveFileBytes::State::Unreadable
                                      ? file.error
                                      : std::to_string(content.refusedLines) + " line(s) of " + path +
                                            " could not be read, first " + content.firstFault;
        if (game::savedamage::keepAside(path, kLabel, fault) && content.best)
            game::savewriter::write(path, persist::endlessfile::fileContent(*content.best, ClsData::G_EncryptFlag),
                                    kLabel);
    } catch (const std::exception& e) {
        LogMgr::Error(kLabel, e.what());
    }
    return false;
}

}  // namespace game::endlessfile
