#pragma once
// The game program: command line, configuration, scene, and the headless or window loop.
#include <optional>
#include <string>

namespace app {

struct LaunchOptions {
    bool headless = false;
    std::string dataDir;        // the persistent folder; the platform's default when empty
    std::optional<unsigned long long> seed;
    std::string scriptPath;     // "-" reads standard input
    long long frames = -1;      // headless: frames to run when there is no script
    std::string configPath;
    std::string screenshotPath; // written when the run ends
    bool skipLogo = false;      // the start screen follows the logo at once
};

int runGame(int argc, char** argv);

// The folder that holds assets/: $LUMEN_DATA_PATH, else the first folder at or above the program's
// own folder holding assets/lumen.toml, else the source tree the program was built from.
std::string findInstalledDataPath();

}  // namespace app
