#include "game/LogMgr.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "engine/AtomicFile.h"
#include "engine/Platform.h"
#include "game/ClsData.h"

namespace {

// The local date and time in the default text form of the C locale ("%c").
std::string localDateTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%c", &local);
    return std::string(text, n);
}

}  // namespace

void LogMgr::ShowLog(const std::string& Msg, bool ShowFlag, int Level) { Write(Msg, ShowFlag, Level); }

void LogMgr::Write(const std::string& Msg, bool ShowFlag, int Level) {
    try {
        if (ShowFlag) {
            if (ClsData::G_LogLevel >= Level && ClsData::IsShowDebug) engine::consoleLog(Msg);
            if (Level == 1)
                engine::appendToFile(ClsData::G_RootPAthpersistentDataPath + "/ErrorLog.log",
                                     localDateTime() + "::" + Msg + "\n");
        } else if (ClsData::IsShowDebug) {
            engine::consoleLog(Msg);
        }
    } catch (const std::exception& e) {
        engine::consoleLog(std::string("Com01::ShowLog Error=") + e.what());
    } catch (...) {
        engine::consoleLog("Com01::ShowLog Error=unknown failure");
    }
}
