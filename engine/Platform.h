#pragma once
// What the game asks of the platform: folders, version, language, frame rate, screen size,
// quitting, opening an address, fetching a packaged file, and the console log.
#include <functional>
#include <memory>
#include <string>

namespace engine {

enum class SystemLanguage { Unknown, English, Korean, Japanese, Chinese, ChineseSimplified, ChineseTraditional, Other };

// Reads the language from LANGUAGE, LC_ALL, LC_MESSAGES or LANG ("ko_KR.UTF-8" is Korean; "zh" alone
// is Chinese, "zh_CN"/"zh_SG"/"zh_Hans" simplified, "zh_TW"/"zh_HK"/"zh_Hant" traditional).
SystemLanguage systemLanguageFromEnvironment();
SystemLanguage systemLanguageFromLocale(const std::string& locale);

struct PlatformInfo {
    std::string persistentDataPath;  // the application's writable folder
    std::string dataPath;            // the installed data path: the folder that holds assets/
    std::string version = "1.0.0";
    SystemLanguage systemLanguage = SystemLanguage::English;
    int screenWidth = 720;
    int screenHeight = 1280;
};

// The platform's per-user data folder: $XDG_DATA_HOME/lumen, else ~/.local/share/lumen.
std::string defaultPersistentDataPath();

// The result of fetching a packaged file; completes on a later frame.
struct FileRequestState {
    bool done = false;
    bool ok = false;
    std::string text;
    std::string error;
};
using FileRequest = std::shared_ptr<FileRequestState>;

class Platform {
public:
    PlatformInfo info;
    int targetFrameRate = 60;

    bool quitRequested() const { return quit_; }
    void quit() { quit_ = true; }

    // Opens an address with the system: the program is run directly (no shell), with the address
    // as its one argument. Returns false when it could not be started.
    bool openURL(const std::string& url);
    // Replaces the opener (tests record addresses instead of starting a browser).
    std::function<bool(const std::string&)> urlOpener;

    // Full screen: a window back end installs the switch of its window (false when it failed);
    // without one (headless) only the state is kept, so a script can still read it.
    bool fullScreen() const { return fullScreen_; }
    void toggleFullScreen();
    std::function<bool(bool full)> fullScreenSwitch;

    // Resolves "jar:file://" + dataPath + "!/assets/NAME" (and plain paths) to the installed file.
    std::string resolvePackagedPath(const std::string& url) const;

private:
    bool quit_ = false;
    bool fullScreen_ = false;
};

// Console log of the engine: one line to the standard error stream, or to a sink set by tests.
void consoleLog(const std::string& line);
void setConsoleSink(std::function<void(const std::string&)> sink);

}  // namespace engine
