/*
 * Writes each message as one stamped line to a sink that can be swapped while other threads log.
 * The level is an atomic read before any formatting, so dropped lines take no lock. The mutex
 * guards the file and its path together. Lines are built before it is taken, so those of several
 * threads may stand slightly out of time order.
 */
#include "server/support/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace server {

namespace {

std::mutex g_mutex;
std::FILE* g_file = nullptr;  // nullptr: standard error
std::string g_path;           // of g_file
std::atomic<LogLevel> g_level{LogLevel::Info};

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

std::string timeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds, so the two agree; 1234567 ms leaves 567.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

// The log holds what the server's users can read (the server's and the group's): never the world.
std::FILE* openAppending(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (descriptor < 0) return nullptr;
    std::FILE* file = ::fdopen(descriptor, "a");
    // fdopen takes over the descriptor only when it succeeds, so a failure must close it here.
    if (file == nullptr) ::close(descriptor);
    return file;
}

// The message on one line: its breaks as " | ", trailing ones dropped.
std::string oneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    // A break is only remembered, and written once more text follows. Runs of breaks thus give one
    // separator and trailing ones none: "a\n\n  b\n" becomes "a | b".
    bool broken = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            broken = true;
            continue;
        }
        if (broken && (c == ' ' || c == '\t')) continue;  // the next line's indent
        if (broken && !line.empty()) line += " | ";
        broken = false;
        line += c == '\t' ? ' ' : c;
    }
    return line;
}

}  // namespace

std::optional<LogLevel> logLevelNamed(const std::string& name) {
    for (const LogLevel level : {LogLevel::Info, LogLevel::Warning, LogLevel::Error})
        if (name == levelName(level)) return level;
    return std::nullopt;
}

bool setLogFile(const std::string& path) {
    std::FILE* opened = nullptr;
    if (!path.empty()) {
        // Opened before the current file is touched, so a failure leaves the log as it was.
        opened = openAppending(path);
        if (opened == nullptr) return false;
    }
    std::lock_guard lock(g_mutex);
    if (g_file != nullptr) std::fclose(g_file);
    g_file = opened;
    g_path = path;
    return true;
}

bool reopenLogFile() {
    std::string path;
    {
        // The lock ends with this block because setLogFile takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(g_mutex);
        path = g_path;
    }
    return path.empty() || setLogFile(path);
}

void setLogLevel(LogLevel level) { g_level = level; }

void logLine(LogLevel level, const std::string& text) {
    // This relies on LogLevel listing its values from least to most severe.
    if (level < g_level.load()) return;
    const std::string line = timeStamp() + " " + levelName(level) + " " + oneLine(text) + "\n";
    std::lock_guard lock(g_mutex);
    std::FILE* out = g_file != nullptr ? g_file : stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    // Without the flush, a line could sit in the stream's buffer and be lost in a crash.
    std::fflush(out);
}

}  // namespace server
