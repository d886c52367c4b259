#include "app/GameMain.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>
#include <SDL.h>

#include "app/ClsStart.h"
#include "app/GameScene.h"
#include "app/GameState.h"
#include "app/ScriptCommands.h"
#include "engine/Scene.h"
#include "engine/ScriptRunner.h"
#include "engine/sdl/FrameCapture.h"
#include "engine/sdl/SdlApp.h"
#include "persist/BuildConfig.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;

int runHeadless(engine::Scene& scene, const LaunchOptions& options) {
    engine::ScriptRunner runner(scene, kHeadlessFrame, std::cout);
    runner.setStateProvider([&scene] { return gameState(scene); });
    addGameCommands(runner, scene);
    scene.begin();
    int code = 0;
    if (!options.scriptPath.empty()) {
        std::string error;
        if (options.scriptPath == "-") {
            code = runner.run(std::cin, error);
        } else {
            std::ifstream script(options.scriptPath);
            if (!script) {
                std::cerr << "lumen: cannot read script " << options.scriptPath << '\n';
                return 2;
            }
            code = runner.run(script, error);
        }
        if (code != 0) {
            std::cerr << "lumen: script " << (options.scriptPath == "-" ? "<stdin>" : options.scriptPath) << ", "
                      << error << '\n';
            return code;
        }
    } else if (options.frames >= 0) {
        runner.stepFrames(options.frames);
    } else {
        std::cerr << "lumen: --headless needs --script FILE or --frames N\n";
        return 2;
    }
    scene.notifyQuit();
    if (!options.screenshotPath.empty()) {
        if (std::string error = engine::sdl::FrameCapture(scene).writePng(options.screenshotPath); !error.empty()) {
            std::cerr << "lumen: " << error << '\n';
            return 1;
        }
    }
    return 0;
}

int runWindowed(engine::Scene& scene, const LaunchOptions& options, const char* programPath) {
    engine::sdl::WindowSettings settings;
    settings.programPath = programPath != nullptr ? programPath : "lumen";
    settings.scriptPath = options.scriptPath;
    settings.screenshotPath = options.screenshotPath;
    settings.prepareScript = [&scene](engine::ScriptRunner& runner) {
        runner.setStateProvider([&scene] { return gameState(scene); });
        addGameCommands(runner, scene);
    };
    return engine::sdl::SdlApp(scene).run(settings);
}

void skipLogoWait(engine::Scene& scene) {
    if (engine::SceneObject* start = scene.find("ClsStart"))
        if (auto* cls = start->getComponent<ClsStart>()) cls->logoSeconds = 0;
}

}  // namespace

std::string findInstalledDataPath() {
    if (const char* env = std::getenv("LUMEN_DATA_PATH"); env != nullptr && *env != '\0') return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::exists(dir / "assets" / "lumen.toml", ec)) return dir.string();
            if (dir == dir.root_path()) break;
        }
    }
    return LUMEN_SOURCE_DIR;
}

int runGame(int argc, char** argv) {
    LaunchOptions options;
    CLI::App cli{"Lumen, a bead-clearing puzzle game"};
    cli.add_flag("--headless", options.headless, "Run without a window, frame by frame (1/60 s per frame)");
    cli.add_option("--data-dir", options.dataDir, "Folder for saved progress (default: $XDG_DATA_HOME/lumen)");
    cli.add_option("--seed", options.seed, "Seed of the shared random generator");
    cli.add_option("--script", options.scriptPath, "Script of commands to play (- for standard input)");
    cli.add_option("--frames", options.frames, "Headless: number of frames to run without a script");
    cli.add_option("--config", options.configPath, "Build configuration file (default: assets/lumen.toml)");
    cli.add_option("--screenshot", options.screenshotPath, "Write the last frame as PNG to this file");
    cli.add_flag("--skip-logo", options.skipLogo, "Leave the logo for the start screen at once");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }

    const std::string installed = findInstalledDataPath();
    try {
        BuildConfig::setCurrent(BuildConfig::load(
            options.configPath.empty() ? BuildConfig::defaultPath(installed) : options.configPath));
    } catch (const ConfigError& e) {
        std::cerr << "lumen: " << e.what() << '\n';
        return 2;
    }

    engine::PlatformInfo info;
    info.persistentDataPath = options.dataDir.empty() ? engine::defaultPersistentDataPath() : options.dataDir;
    info.dataPath = installed;
    info.version = LUMEN_VERSION;
    info.systemLanguage = engine::systemLanguageFromEnvironment();

    // Held until the game ends: no second game writes this data folder meanwhile.
    std::shared_ptr<engine::FolderLock> dataFolderLock;
    if (const std::string problem = ClsStart::CheckStartUp(info, dataFolderLock); !problem.empty()) {
        std::cerr << "lumen: " << problem << '\n';
        if (!options.headless) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Lumen", problem.c_str(), nullptr);
        return 3;
    }

    engine::Scene scene(info);
    const auto seed = options.seed.value_or(
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
    scene.random().setSeed(seed);
    buildGameScene(scene);
    if (options.skipLogo) skipLogoWait(scene);

    if (options.headless) return runHeadless(scene, options);
    return runWindowed(scene, options, argc > 0 ? argv[0] : nullptr);
}

}  // namespace app
