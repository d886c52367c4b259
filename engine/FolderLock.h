#pragma once
// An exclusive lock (flock) on a folder, so two game processes never write one data folder.
// Within one process the lock is shared: every holder gets the same lock, released when the last
// holder lets it go (tests and tools build several scenes on one folder in turn).
#include <memory>
#include <string>

namespace engine {

class FolderLock {
public:
    // The lock of an existing folder, or nullptr with `error` saying why: another process holds
    // it (error then names the folder) or the folder cannot be opened.
    static std::shared_ptr<FolderLock> acquire(const std::string& folder, std::string& error);

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    const std::string& folder() const { return folder_; }

private:
    FolderLock(int fd, std::string folder) : fd_(fd), folder_(std::move(folder)) {}
    int fd_;
    std::string folder_;
};

}  // namespace engine
