#pragma once
// The server's log: one line per event, with a UTC time stamp, to standard error or a file.
// Callers never pass secrets (tokens, passwords, device secrets, request bodies) to it.
#include <string>

namespace server {

enum class LogLevel { Info, Warning, Error };

// Sends later lines to the file at path (appended), or to standard error when path is empty.
// Returns false, keeping the current sink, when the file cannot be opened.
bool setLogFile(const std::string& path);
void logLine(LogLevel level, const std::string& text);

inline void logInfo(const std::string& text) { logLine(LogLevel::Info, text); }
inline void logWarning(const std::string& text) { logLine(LogLevel::Warning, text); }
inline void logError(const std::string& text) { logLine(LogLevel::Error, text); }

}  // namespace server
