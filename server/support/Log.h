#pragma once
// The server's log: one line per event, with a UTC time stamp, to standard error or a file.
// Callers never pass secrets (tokens, passwords, device secrets, request bodies) to it. A line is
// always one line: line breaks inside a message (libpq's have them) are written as " | ".
#include <optional>
#include <string>

namespace server {

enum class LogLevel { Info, Warning, Error };

// The level of "info", "warning" or "error"; nullopt for another text.
std::optional<LogLevel> logLevelNamed(const std::string& name);

// Sends later lines to the file at path (appended, created 0640), or to standard error when path
// is empty. Returns false, keeping the current sink, when the file cannot be opened.
bool setLogFile(const std::string& path);
// Opens the log file's path again (after a rotation renamed it); false when it cannot be, the
// old file then kept. Standard error needs nothing.
bool reopenLogFile();
// Lines below the level are dropped.
void setLogLevel(LogLevel level);
void logLine(LogLevel level, const std::string& text);

inline void logInfo(const std::string& text) { logLine(LogLevel::Info, text); }
inline void logWarning(const std::string& text) { logLine(LogLevel::Warning, text); }
inline void logError(const std::string& text) { logLine(LogLevel::Error, text); }

}  // namespace server
