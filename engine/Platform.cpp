#include "engine/Platform.h"

#ifdef LUMEN_WEB
#include <emscripten.h>
#endif
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace engine {

namespace {
std::mutex g_consoleMutex;
std::function<void(const std::string&)> g_consoleSink;

std::string firstLocaleFromEnvironment() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') {
            std::string value = v;
            // LANGUAGE may list several, separated by ':'.
            return value.substr(0, value.find(':'));
        }
    }
    return {};
}
}  // namespace

SystemLanguage systemLanguageFromLocale(const std::string& localeText) {
    std::string locale = localeText.substr(0, localeText.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return SystemLanguage::English;
    const std::string lang = locale.substr(0, locale.find_first_of("_-"));
    const std::string region = locale.size() > lang.size() ? locale.substr(lang.size() + 1) : "";
    if (lang == "ko") return SystemLanguage::Korean;
    if (lang == "ja") return SystemLanguage::Japanese;
    if (lang == "en") return SystemLanguage::English;
    if (lang == "zh") {
        if (region.empty()) return SystemLanguage::Chinese;
        if (region == "CN" || region == "SG" || region == "Hans") return SystemLanguage::ChineseSimplified;
        if (region == "TW" || region == "HK" || region == "MO" || region == "Hant")
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::Chinese;
    }
    return SystemLanguage::Other;
}

SystemLanguage systemLanguageFromEnvironment() { return systemLanguageFromLocale(firstLocaleFromEnvironment()); }

std::string defaultPersistentDataPath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
        return std::string(xdg) + "/lumen";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.local/share/lumen";
    return "./lumen-data";
}

void Platform::toggleFullScreen() {
    const bool wanted = !fullScreen_;
    if (fullScreenSwitch && !fullScreenSwitch(wanted)) return;
    fullScreen_ = wanted;
}

#ifdef LUMEN_WEB
// A new tab of the browser, which shares nothing with the game's page.
EM_JS(int, lumen_open_url, (const char* url), { return window.open(UTF8ToString(url), "_blank", "noopener") ? 1 : 0; });
#endif

bool Platform::openURL(const std::string& url) {
    if (urlOpener) return urlOpener(url);
#ifdef LUMEN_WEB
    return lumen_open_url(url.c_str()) != 0;
#else
    // The address is handed over as one argument, never through a shell.
    std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();  // reap it without blocking the game
    return true;
#endif
}

std::string Platform::resolvePackagedPath(const std::string& url) const {
    std::string rest = url;
    const std::string jar = "jar:file://";
    const std::string file = "file://";
    if (rest.rfind(jar, 0) == 0) {
        rest = rest.substr(jar.size());
        const auto bang = rest.find("!/");
        if (bang != std::string::npos) rest = rest.substr(0, bang) + "/" + rest.substr(bang + 2);
    } else if (rest.rfind(file, 0) == 0) {
        rest = rest.substr(file.size());
    }
    return rest;
}

void consoleLog(const std::string& line) {
    std::lock_guard lock(g_consoleMutex);
    if (g_consoleSink) {
        g_consoleSink(line);
        return;
    }
    std::cerr << line << '\n';
}

void setConsoleSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(g_consoleMutex);
    g_consoleSink = std::move(sink);
}

}  // namespace engine
