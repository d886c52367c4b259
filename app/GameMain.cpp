#include "app/GameMain.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>
#include <SDL.h>

#include "app/ClsStart.h"
#include "app/DevPanel.h"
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
    if (!options.scriptPath.empty()) {
        if (const int code = runner.runFile(options.scriptPath, std::cerr); code != 0) return code;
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

constexpr const char* kHelpFooter =
    "The game opens a window unless --headless is given. Script commands and files are described\n"
    "in lumen(6).\n"
    "\n"
    "Environment: LUMEN_DATA_PATH (the folder holding assets/ when the installed one is missing),\n"
    "LUMEN_CONFIG (the build configuration file), LUMEN_SERVER_URL (play against this lumen-server\n"
    "instead of the local account), LUMEN_SERVICES_FAIL (services that fail), XDG_DATA_HOME (holds\n"
    "the default save folder).\n"
    "\n"
    "Exit status: 0 when the game ends normally, 1 when no window opens or the screenshot cannot\n"
    "be written, 2 on a usage, script or data error, 3 when the game cannot start: it is already\n"
    "running on the same save folder, the data folder cannot be prepared, or the configuration's\n"
    "cipher key is unusable.";

// Help in the GNU layout: the usage line first, then the description, the options as
// "-h, --help", and the notes.
class GnuHelpFormatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        return "Usage: " + name + " [OPTION]...\n" + app->get_description() + "\n" + make_groups(app, mode) + "\n" +
               make_footer(app);
    }
    // Long options line up after the short ones: "  -h, --help", "      --version".
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string names = CLI::Formatter::make_option_name(option, positional);
        for (std::size_t at = names.find(','); at != std::string::npos; at = names.find(',', at + 2))
            names.replace(at, 1, ", ");
        return names.starts_with("--") ? "    " + names : names;
    }
};

void skipLogoWait(engine::Scene& scene) {
    if (engine::SceneObject* start = scene.find("ClsStart"))
        if (auto* cls = start->getComponent<ClsStart>()) cls->logoSeconds = 0;
}

}  // namespace

std::string findInstalledDataPath() {
    std::error_code ec;
    auto holdsData = [&ec](const fs::path& dir) { return fs::exists(dir / "assets" / "lumen.toml", ec); };
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path exeDir = ec ? fs::path() : exe.parent_path();
    if (!exeDir.empty()) {
        const fs::path installed = fs::weakly_canonical(exeDir / LUMEN_DATA_FROM_BINDIR, ec);
        if (!ec && holdsData(installed)) return installed.string();
    }
    if (const char* env = std::getenv("LUMEN_DATA_PATH"); env != nullptr && *env != '\0' && holdsData(env)) return env;
#ifdef LUMEN_DEVELOPER_TREE
    // A developer build runs from its build folder, inside the source tree or beside it. A
    // packaged build has neither fallback, and holds no path of the machine that built it.
    for (fs::path dir = exeDir; !dir.empty(); dir = dir.parent_path()) {
        if (holdsData(dir)) return dir.string();
        if (dir == dir.root_path()) break;
    }
    if (holdsData(LUMEN_DEVELOPER_TREE)) return LUMEN_DEVELOPER_TREE;
#endif
    return {};
}

std::string versionText() {
    return std::string("lumen ") + LUMEN_VERSION + "\nCopyright (C) " LUMEN_COPYRIGHT ".\n" +
           "License MIT: <https://opensource.org/license/mit/>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

int runGame(int argc, char** argv) {
    LaunchOptions options;
    CLI::App cli{"Lumen, a bead-clearing puzzle game.", "lumen"};
    cli.formatter(std::make_shared<GnuHelpFormatter>());
    cli.set_help_flag("-h,--help", "display this help and exit");
    cli.set_version_flag("--version", versionText(), "output version information and exit");
    cli.add_flag("--headless", options.headless, "run without a window, frame by frame (1/60 s per frame)");
    cli.add_option("--data-dir", options.dataDir, "folder for saved progress (default: $XDG_DATA_HOME/lumen)")
        ->type_name("DIR");
    cli.add_option("--seed", options.seed, "seed of the shared random generator")->type_name("N");
    cli.add_option("--script", options.scriptPath, "script of commands to play (- for standard input)")
        ->type_name("FILE");
    cli.add_option("--frames", options.frames, "headless: number of frames to run without a script")->type_name("N");
    cli.add_option("--config", options.configPath,
                   "build configuration file (default: $LUMEN_CONFIG, else assets/lumen.toml of the data folder)")
        ->type_name("FILE");
    cli.add_option("--screenshot", options.screenshotPath, "write the last frame as PNG to FILE")->type_name("FILE");
    cli.add_flag("--skip-logo", options.skipLogo, "leave the logo for the start screen at once");
    cli.add_flag("--developer", options.developer,
                 "test mode also shows the developer tools (automatic play, random games, record dumps)");
    cli.footer(kHelpFooter);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return cli.exit(e);
        std::cerr << "lumen: " << e.what() << "\nTry 'lumen --help' for more information.\n";
        return 2;
    }

    const std::string installed = findInstalledDataPath();
    if (installed.empty()) {
        std::cerr << "lumen: cannot find the game data (assets/lumen.toml): looked in " LUMEN_DATA_FROM_BINDIR
                     " beside the program and in $LUMEN_DATA_PATH\n";
        return 2;
    }
    try {
        persist::BuildConfig::setCurrent(persist::BuildConfig::load(
            options.configPath.empty() ? persist::BuildConfig::defaultPath(installed) : options.configPath));
    } catch (const persist::ConfigError& e) {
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
    if (options.developer)
        if (auto* tools = scene.root().getComponentInChildren<DevPanel>()) tools->Allowed = true;

    if (options.headless) return runHeadless(scene, options);
    return runWindowed(scene, options, argc > 0 ? argv[0] : nullptr);
}

}  // namespace app
