#pragma once
// Start-up: fixes the frame rate, prepares the data folder and loads the settings file when the
// scene is created; fits and shows the first panels when it starts, and leaves the logo for the
// start screen two seconds later. No single instance: only the engine drives it.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/FolderLock.h"
#include "engine/Platform.h"

class ClsStart : public engine::Component {
public:
    double logoSeconds = 2.0;  // the logo's time on screen; the command line may set 0
    static constexpr unsigned kDataFolderMode = 0700;

    // What must hold before the game may start: a key text the cipher accepts, and no other game
    // running on the data folder (it is created and locked here; the lock is returned to be held
    // for the whole run). Empty when the game may start, otherwise the message to show; a second
    // game exits with it rather than opening read-only, since a read-only game would still play
    // and then lose every result it could not write.
    static std::string CheckStartUp(const engine::PlatformInfo& info, std::shared_ptr<engine::FolderLock>& lock);

    // The data folder of a persistent folder: created 0700 if missing, its group and other
    // permissions (and those of the files in it) taken away if present. Throws on failure.
    static std::string PrepareDataFolder(const std::string& persistentDataPath);

    void awake() override;  // creation step
    void start() override;  // start step

    // Hides the logo, starts the blinking start text and enters the main-menu level.
    void GameLogoClick();
    // Reads the settings file into ClsData (or chooses first-start values when there is none).
    void FileSettingLoad();

    // Language index stored for a device language: Korean 1, Japanese 2, Chinese 3, others 0.
    static int languageIndexFor(engine::SystemLanguage language);

private:
    std::shared_ptr<engine::FolderLock> lock_;  // held while the scene lives
};
