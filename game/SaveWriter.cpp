#include "game/SaveWriter.h"

#include <cerrno>

#include "engine/AtomicFile.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"

namespace game::savewriter {

Cause causeOf(const std::exception& failure) {
    const auto* system = dynamic_cast<const engine::FileSystemError*>(&failure);
    if (system == nullptr) return kOther;
    switch (system->error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kDiskFull;
        case EACCES:
        case EPERM:
        case EROFS: return kNotPermitted;
        case EISDIR:
        case ENOTDIR: return kFolderInTheWay;
        default: return kOther;
    }
}

void report(const std::string& label, const std::exception& failure) {
    LogMgr::Error(label, failure.what());
    // The first cause is the one the player is told; later failures add lines to the log only.
    if (ClsData::G_SaveFailure == kNone) ClsData::G_SaveFailure = causeOf(failure);
}

bool write(const std::string& path, std::string_view content, const std::string& label) {
    try {
        engine::writeFileAtomically(path, content);
        return true;
    } catch (const std::exception& e) {
        report(label, e);
        return false;
    }
}

}  // namespace game::savewriter
