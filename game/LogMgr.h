#pragma once
// The error log: every failure of the game is reported through ShowLog, which writes to the
// console and appends a time-stamped line to ErrorLog.log in the data folder.
#include <exception>
#include <string>

#include "engine/Component.h"
#include "engine/SingleInstance.h"

class LogMgr : public engine::Component, public engine::SingleInstance<LogMgr> {
public:
    void awake() override { registerInstance(this); }

    // Msg reaches the console when G_LogLevel >= Level and IsShowDebug; a level-1 message is also
    // appended to the error log file. Never throws.
    void ShowLog(const std::string& Msg, bool ShowFlag, int Level);

    // The same, for code that runs before or without a scene (the file part needs no component).
    static void Write(const std::string& Msg, bool ShowFlag = true, int Level = 1);

    // Convenience for the failure convention: Write(label + message), ShowFlag true, level 1.
    static void Error(const std::string& label, const std::string& message) { Write(label + message); }
};

// The failure convention in one place: runs fn, and a failure it throws is logged as label +
// message (console and error log) and goes no further.
template <class Fn>
void guarded(const std::string& label, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        LogMgr::Error(label, e.what());
    }
}
