#pragma once
// The game program: command line, configuration, scene, and the headless or window loop.
#include <optional>
#include <string>

namespace app {

struct LaunchOptions {
    bool headless = false;
    std::string dataDir;  // the persistent folder; the platform's default when empty
    std::optional<unsigned long long> seed;
    std::string scriptPath;  // "-" reads standard input
    long long frames = -1;   // headless: frames to run when there is no script
    std::string configPath;
    std::string screenshotPath;  // written when the run ends
    bool skipLogo = false;       // the start screen follows the logo at once
    bool developer = false;      // test mode shows the developer tools
};

int runGame(int argc, char** argv);

// The folder that holds assets/, the first of these that holds assets/lumen.toml: the installed
// data folder relative to the program's own folder (../share/lumen, so an installed tree can be
// moved), $LUMEN_DATA_PATH, the first folder at or above the program's folder (a build inside the
// source tree), and the source tree the program was built from. Empty when none holds it.
std::string findInstalledDataPath();

// The text of --version and the options' help, in the GNU form.
std::string versionText();

}  // namespace app
