#include "engine/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>

#include <dirent.h>
#ifdef LUMEN_WEB
#include <emscripten.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

[[noreturn]] void throwSystemError(const std::string& what, const std::string& path, int error) {
    throw FileSystemError(what + " " + path + ": " + std::strerror(error), error);
}

// Closes a descriptor on every path out of a scope unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result, since a failed close can mean lost data.
    int closeNow() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

std::string parentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Writes everything, riding over short writes and interrupted calls; returns 0 or the error.
int writeAll(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

constexpr const char* kTemporaryMark = ".tmp-";

// A name no other writer (thread or process) picks: target name, process id, counter, random.
std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    return path + kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random() & 0xffffffu);
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Creates the temporary file with O_EXCL (never reusing an existing one), readable and writable
// by its owner only; the caller owns the returned descriptor.
int createTemporaryFile(const std::string& path, std::string& temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = temporaryNameFor(path);
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) throwSystemError("cannot create a temporary file for", path, errno);
    }
    throwSystemError("cannot create a temporary file for", path, EEXIST);
}

// Local date and time for a file name: 2026-12-24T030512.
std::string fileNameTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H%M%S", &local);
    return text;
}

// Makes the rename itself durable. Failures are not reported: the new content is already in
// place, and an error here must not make the caller believe the old file survived.
void syncFolder(const std::string& folder) {
#ifdef LUMEN_WEB
    // The browser's files live in memory until the page writes them to its storage (IndexedDB).
    (void)folder;
    EM_ASM({
        if (Module.lumenSyncSaves) Module.lumenSyncSaves();
    });
#else
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

void fillAndRename(FileDescriptor& descriptor, const std::string& temporaryPath, const std::string& path,
                   std::string_view content) {
    if (const int error = writeAll(descriptor.get(), content); error != 0)
        throwSystemError("cannot write", path, error);
    if (::fsync(descriptor.get()) != 0) throwSystemError("cannot flush", path, errno);
    if (descriptor.closeNow() != 0) throwSystemError("cannot close", path, errno);
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) throwSystemError("cannot replace", path, errno);
}

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view content) {
    if (path.empty()) throw std::runtime_error("cannot write a file without a path");
    std::string temporaryPath;
    FileDescriptor descriptor(createTemporaryFile(path, temporaryPath));
    try {
        fillAndRename(descriptor, temporaryPath, path, content);
    } catch (...) {
        ::unlink(temporaryPath.c_str());
        throw;
    }
    syncFolder(parentFolder(path));
}

// Appends are log lines: handed to the system in one write, not forced to disk each time.
void appendToFile(const std::string& path, std::string_view content) {
    FileDescriptor descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kPrivateFileMode));
    if (!descriptor.valid()) throwSystemError("cannot open", path, errno);
    if (const int error = writeAll(descriptor.get(), content); error != 0)
        throwSystemError("cannot append to", path, error);
    if (descriptor.closeNow() != 0) throwSystemError("cannot close", path, errno);
}

std::string readWholeFile(const std::string& path) { return readWholeFile(path, kNoSizeCap); }

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor.valid()) throwSystemError("cannot open", path, errno);
    struct stat info {};
    const auto tooLarge = [&](std::size_t size) {
        return FileTooLargeError("cannot read " + path + ": " + std::to_string(size) + " bytes is more than the " +
                                 std::to_string(maxBytes) + " its format holds");
    };
    if (::fstat(descriptor.get(), &info) == 0 && static_cast<std::size_t>(info.st_size) > maxBytes)
        throw tooLarge(static_cast<std::size_t>(info.st_size));
    std::string text;
    char buffer[65536];
    for (;;) {
        if (text.size() > maxBytes) throw tooLarge(text.size());  // grew while being read
        const ssize_t got = ::read(descriptor.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            throwSystemError("cannot read", path, errno);
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        const bool lastWithoutEnd = end == std::string_view::npos;
        if (lastWithoutEnd) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

std::string keepAside(const std::string& path) {
    const std::string stem = path + ".unreadable-" + fileNameTimeStamp();
    std::string aside = stem;
    // Never over an earlier copy: each one may hold records of its own.
    for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n) aside = stem + "-" + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0) throwSystemError("cannot keep aside", path, errno);
    syncFolder(parentFolder(path));
    return aside;
}

bool isTemporaryFileName(std::string_view name) {
    const auto mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    // pid-counter-random, three runs of digits
    std::string_view rest = name.substr(mark + std::char_traits<char>::length(kTemporaryMark));
    for (int part = 0; part < 3; ++part) {
        const auto dash = rest.find('-');
        const std::string_view digits = part < 2 ? rest.substr(0, dash) : rest;
        if (!allDigits(digits) || (part < 2 && dash == std::string_view::npos)) return false;
        if (part < 2) rest = rest.substr(dash + 1);
    }
    return true;
}

std::vector<std::string> removeTemporaryFiles(const std::string& folder) {
    std::vector<std::string> removed;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) throwSystemError("cannot list", folder, errno);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryFileName(name)) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(path.c_str()) == 0)
            removed.push_back(name);
    }
    ::closedir(dir);
    return removed;
}

// Only regular files count: a folder of the same name is not a save file.
bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace engine
