// The game in the browser. The page's files hold the packaged data (/data, made at build time by
// scripts/web.sh); the saves live in the browser's IndexedDB, mounted at /save and read back
// whole before the game starts.
#include <emscripten.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "app/ClsStart.h"
#include "app/GameScene.h"
#include "engine/FolderLock.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/web/WebApp.h"
#include "persist/BuildConfig.h"

namespace {

constexpr const char* kDataPath = "/data";
constexpr const char* kSavePath = "/save";

struct Game {
    std::shared_ptr<engine::FolderLock> lock;
    std::unique_ptr<engine::Scene> scene;
    std::unique_ptr<engine::web::WebApp> app;
};
Game* g_game = nullptr;  // lives as long as the page

// Tells the page why the game cannot start; it shows the text in place of the canvas.
EM_JS(void, lumen_start_failed, (const char* text), {
    if (Module.lumenStartFailed) Module.lumenStartFailed(UTF8ToString(text));
});

EM_JS(int, lumen_page_language, (char* out, int size), {
    const text = (navigator.language || "en").replace("-", "_");
    return stringToUTF8(text, out, size);
});

engine::SystemLanguage pageLanguage() {
    char text[32] = {};
    lumen_page_language(text, sizeof text);
    return engine::systemLanguageFromLocale(text);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void lumen_start(const char* saveError) {
    if (g_game != nullptr) return;
    if (saveError != nullptr && *saveError != '\0')
        std::cerr << "lumen: the saved games could not be read from the browser: " << saveError << '\n';
    try {
        persist::BuildConfig::setCurrent(persist::BuildConfig::load(persist::BuildConfig::defaultPath(kDataPath)));
    } catch (const persist::ConfigError& e) {
        lumen_start_failed(e.what());
        return;
    }
    engine::PlatformInfo info;
    info.persistentDataPath = kSavePath;
    info.dataPath = kDataPath;
    info.version = LUMEN_VERSION;
    info.systemLanguage = pageLanguage();

    auto game = std::make_unique<Game>();
    if (const std::string problem = ClsStart::CheckStartUp(info, game->lock); !problem.empty()) {
        lumen_start_failed(problem.c_str());
        return;
    }
    game->scene = std::make_unique<engine::Scene>(info);
    game->scene->random().setSeed(
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
    app::buildGameScene(*game->scene);
    game->app = std::make_unique<engine::web::WebApp>(*game->scene);
    game->app->start();
    g_game = game.release();
    EM_ASM({
        if (Module.lumenStarted) Module.lumenStarted();
    });
}

int main() {
    EM_ASM(
        {
            FS.mkdir(UTF8ToString($0));
            FS.mount(IDBFS, {}, UTF8ToString($0));
            FS.syncfs(
                true, function(error) { Module.ccall("lumen_start", null, ["string"], [error ? String(error) : ""]); });
        },
        kSavePath);
    return 0;
}
