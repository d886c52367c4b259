#include "engine/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef LUMEN_WEB
#include <emscripten.h>
#endif

namespace engine {

namespace {

#ifdef LUMEN_WEB
// Each tab of the game runs on its own copy of the same browser storage, and flock sees only its
// own tab: the page holds the origin's lock (navigator.locks) while it runs, so a tab without it
// is a second running game.
EM_JS(int, lumen_page_holds_saves, (), { return Module.lumenHoldsSaves ? 1 : 0; });
#endif

// Locks held by this process, by the folder's device and inode (one folder, many spellings).
using FolderId = std::pair<dev_t, ino_t>;
std::mutex g_mutex;
std::map<FolderId, std::weak_ptr<FolderLock>> g_held;

}  // namespace

std::shared_ptr<FolderLock> FolderLock::acquire(const std::string& folder, std::string& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = "cannot examine " + folder + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    const FolderId id{info.st_dev, info.st_ino};
    if (auto held = g_held[id].lock()) {
        ::close(fd);
        return held;
    }
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    int cause = locked ? 0 : errno;
#ifdef LUMEN_WEB
    if (locked && lumen_page_holds_saves() == 0) locked = false, cause = EWOULDBLOCK;
#endif
    if (!locked) {
        ::close(fd);
        error = cause == EWOULDBLOCK ? folder + " is in use by another running game"
                                     : "cannot lock " + folder + ": " + std::strerror(cause);
        return nullptr;
    }
    std::shared_ptr<FolderLock> made(new FolderLock(fd, folder));
    g_held[id] = made;
    return made;
}

FolderLock::~FolderLock() {
    // Closing the descriptor releases the flock.
    ::close(fd_);
}

}  // namespace engine
